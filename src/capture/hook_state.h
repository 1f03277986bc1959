#pragma once

// Turns raw input into trigger gestures: a drag or double click with the left
// button, Ctrl+right-click (swallowed), Ctrl+C twice within 350 ms, and any
// wheel turn or key press as a dismiss. Runs inside the system's input hooks,
// so it never waits: a busy lock means the input is passed on unexamined.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "capture/triggers.h"
#include "platform/clock.h"
#include "platform/input_hooks.h"

namespace vorlane {

inline constexpr std::int32_t kDoubleClickSlop = 8;       // px, on each axis
inline constexpr std::int32_t kDragDistanceSquared = 35;  // strictly more is a drag
inline constexpr std::chrono::milliseconds kDoubleCopyWindow{350};
inline constexpr std::chrono::milliseconds kDoubleClickMin{250};
inline constexpr std::chrono::milliseconds kDoubleClickMax{700};

// A release at (x, y) completes a double click with the previous one.
bool is_double_click(std::optional<Clock::TimePoint> last_up_at, Clock::TimePoint now,
                     std::chrono::milliseconds double_click_limit, std::int32_t last_up_x,
                     std::int32_t last_up_y, std::int32_t x, std::int32_t y);

// The gesture record and both hook procedures' logic.
class HookState final : public InputHookSink {
public:
    HookState(TriggerSender sender, std::shared_ptr<TriggerFlags> triggers, InputSettings& input,
              Clock& clock);

    HookVerdict on_mouse(const MouseInput& input) override;
    HookVerdict on_key(const KeyInput& input) override;

    // For tests: hold the lock as another examiner would.
    std::mutex& lock_for_testing() { return m_mutex; }

private:
    void on_left_up(std::int32_t x, std::int32_t y);
    void send(TriggerKind kind, std::int32_t x = 0, std::int32_t y = 0);

    std::mutex m_mutex;
    TriggerSender m_sender;
    std::shared_ptr<TriggerFlags> m_triggers;
    InputSettings& m_input;
    Clock& m_clock;

    std::int32_t m_down_x = 0;
    std::int32_t m_down_y = 0;
    std::optional<Clock::TimePoint> m_last_up_at;
    std::int32_t m_last_up_x = 0;
    std::int32_t m_last_up_y = 0;
    bool m_right_click_armed = false;
    std::optional<Clock::TimePoint> m_last_copy_at;
};

// The process-wide gesture record that the hooks feed, created by the first
// call from its arguments. It lives to the end of the process, since the
// hooks may fire until then; later calls answer the same record and their
// arguments go unused.
HookState& process_hook_state(TriggerSender sender, std::shared_ptr<TriggerFlags> triggers,
                              InputSettings& input, Clock& clock = steady_clock());

}  // namespace vorlane
