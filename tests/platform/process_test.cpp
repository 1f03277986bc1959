#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace vorlane {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const fs::path kShell = "C:\\windows\\system32\\cmd.exe";
std::vector<std::string> script(const std::string& s) { return {"/c", s}; }
#else
const fs::path kShell = "/bin/sh";
std::vector<std::string> script(const std::string& s) { return {"-c", s}; }
#endif

TEST(RunProcess, CapturesOutputAndExitCode) {
    auto r = run_process(kShell, script("echo hello&& echo oops 1>&2&& exit 3"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_NE(r->stdout_text.find("hello"), std::string::npos);
    EXPECT_NE(r->stderr_text.find("oops"), std::string::npos);
    EXPECT_EQ(r->exit_code, 3);
}

TEST(RunProcess, ArgumentsPassThroughUnsplitAndUninterpreted) {
#ifndef _WIN32
    // Metacharacters in an argument stay data: nothing but the program runs.
    auto r = run_process("/bin/echo", {"a b", "$(touch /tmp/vorlane_never)", "'q'"});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->stdout_text, "a b $(touch /tmp/vorlane_never) 'q'\n");
    EXPECT_FALSE(fs::exists("/tmp/vorlane_never"));
#endif
}

TEST(RunProcess, TimesOutAndFailsToStart) {
#ifndef _WIN32
    auto slow = run_process(kShell, script("sleep 5"), std::chrono::milliseconds(200));
    EXPECT_FALSE(slow.ok());
#endif
    auto missing = run_process("/definitely/not/here", {});
    EXPECT_FALSE(missing.ok());
}

TEST(RunProcess, EndsWithTheChildEvenWhenAGrandchildHoldsItsOutput) {
#ifndef _WIN32
    auto start = std::chrono::steady_clock::now();
    auto r = run_process(kShell, script("sleep 5 & echo started"), std::chrono::seconds(3));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->stdout_text, "started\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
#endif
}

TEST(SpawnProcess, DetachedChildRunsWithNullStdio) {
    auto dir = fs::temp_directory_path() /
               ("vorlane_spawn_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir);
    auto marker = dir / "done.txt";
    SpawnOptions detached;
    detached.detached = true;
#ifdef _WIN32
    auto pid = spawn_process(kShell, script("echo ran> " + marker.string()), detached);
#else
    auto pid = spawn_process(kShell, script("echo ran > '" + marker.string() + "'; echo noise"), detached);
#endif
    ASSERT_TRUE(pid.ok()) << pid.error();
    for (int i = 0; i < 100 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(marker));
    // The child may still hold the file for a moment after writing it.
    std::error_code ec;
    for (int i = 0; i < 100 && (fs::remove_all(dir, ec), ec); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

#ifdef __linux__
TEST(NameCurrentThread, LongNamesAreCutToWhatTheKernelKeeps) {
    std::string seen;
    std::thread([&] {
        name_current_thread("vorlane-event-dispatcher");
        std::ifstream comm("/proc/thread-self/comm");
        std::getline(comm, seen);
    }).join();
    EXPECT_EQ(seen, "vorlane-event-d");
}
#endif

TEST(FindOnPath, FindsShellAndRejectsPaths) {
#ifndef _WIN32
    auto sh = find_on_path("sh");
    ASSERT_TRUE(sh.has_value());
    EXPECT_TRUE(fs::exists(*sh));
#endif
    EXPECT_FALSE(find_on_path("no-such-program-vorlane").has_value());
    EXPECT_FALSE(find_on_path("../sh").has_value());
}

}  // namespace
}  // namespace vorlane
