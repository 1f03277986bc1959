#pragma once

// Monotonic time and sleeping, behind a port so that the capture's timing
// (polling, give-up, double-click and double-copy windows) runs against a fake
// clock in tests. The real clock needs no OS header, so it lives here.

#include <chrono>
#include <thread>

namespace vorlane {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

class SteadyClock final : public Clock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

// The process-wide real clock.
inline Clock& steady_clock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace vorlane
