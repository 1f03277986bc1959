#pragma once

// A clock that moves only when told to or when someone sleeps on it; actions
// scheduled at a time run when the clock passes it (an application copying
// 30 ms after Ctrl+C, for instance).

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/clock.h"

namespace vorlane {

class FakeClock final : public Clock {
public:
    TimePoint now() override { return m_now; }
    void sleep_for(std::chrono::milliseconds duration) override {
        m_sleeps.push_back(duration);
        advance(duration);
    }

    // Moves the clock, running every action that falls due on the way.
    void advance(TimePoint::duration duration) {
        const TimePoint target = m_now + duration;
        while (true) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->at <= target && (next == m_pending.end() || it->at < next->at)) next = it;
            if (next == m_pending.end()) break;
            auto action = std::move(next->action);
            m_now = std::max(m_now, next->at);
            m_pending.erase(next);
            action();
        }
        m_now = target;
    }
    // Sets the clock back, as a misbehaving clock might.
    void rewind(std::chrono::milliseconds duration) { m_now -= duration; }

    void schedule_after(std::chrono::milliseconds delay, std::function<void()> action) {
        m_pending.push_back({m_now + delay, std::move(action)});
    }

    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - kOrigin);
    }
    const std::vector<std::chrono::milliseconds>& sleeps() const { return m_sleeps; }
    std::chrono::milliseconds total_slept() const {
        std::chrono::milliseconds total{0};
        for (auto s : m_sleeps) total += s;
        return total;
    }

private:
    struct Pending {
        TimePoint at;
        std::function<void()> action;
    };
    // Far from the clock's epoch so that rewinding never underflows.
    static constexpr TimePoint kOrigin = TimePoint(std::chrono::hours(1000));
    TimePoint m_now = kOrigin;
    std::vector<Pending> m_pending;
    std::vector<std::chrono::milliseconds> m_sleeps;
};

}  // namespace vorlane
