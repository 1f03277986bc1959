#include "app/log.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vorlane {
namespace {

TEST(Log, ColourUnlessNoColorHoldsAValue) {
    EXPECT_TRUE(log_colour_wanted(nullptr));
    EXPECT_TRUE(log_colour_wanted(""));
    EXPECT_FALSE(log_colour_wanted("1"));
    EXPECT_FALSE(log_colour_wanted("false"));
}

TEST(Log, LinesNameTheLevelAndTheProgramsTarget) {
    const std::string plain = format_log_line("WARN", "Native messaging host registration skipped: x", false);
    EXPECT_NE(plain.find(" WARN vorlane_lib: Native messaging host registration skipped: x"),
              std::string::npos)
        << plain;
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    EXPECT_NE(format_log_line("WARN", "m", true).find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace vorlane

#include <thread>

#include "app/services.h"

namespace vorlane {
namespace {

TEST(ClipboardWork, AnExitWaitsForTheCaptureInFlightAndRefusesNewOnes) {
    ClipboardWork work;
    std::atomic<bool> finished{false};
    std::atomic<bool> started{false};
    std::thread capture([&] {
        ClipboardWork::Scope busy(&work);
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        finished = true;
    });
    while (!started) std::this_thread::yield();
    EXPECT_TRUE(work.drain(std::chrono::seconds(2)));
    EXPECT_TRUE(finished) << "the capture ended before the exit went on";
    EXPECT_TRUE(work.closing());
    capture.join();

    ClipboardWork stuck;
    ClipboardWork::Scope never_ends(&stuck);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(stuck.drain(std::chrono::milliseconds(100))) << "bounded";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace vorlane
