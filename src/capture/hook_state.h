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

// True when one of VK_CONTROL, VK_LCONTROL, VK_RCONTROL is down (asked in that
// order, stopping at the first that is).
bool is_ctrl_down(InputState& input);

// A release at (x, y) completes a double click with the previous one.
bool is_double_click(std::optional<Clock::TimePoint> last_up_at, Clock::TimePoint now,
                     std::chrono::milliseconds double_click_limit, std::int32_t last_up_x,
                     std::int32_t last_up_y, std::int32_t x, std::int32_t y);

// The gesture record and both hook procedures' logic.
class HookState final : public InputHookSink {
public:
    HookState(TriggerSender sender, std::shared_ptr<TriggerFlags> triggers, InputState& input, Clock& clock);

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
    InputState& m_input;
    Clock& m_clock;

    std::int32_t m_down_x = 0;
    std::int32_t m_down_y = 0;
    std::optional<Clock::TimePoint> m_last_up_at;
    std::int32_t m_last_up_x = 0;
    std::int32_t m_last_up_y = 0;
    bool m_right_click_armed = false;
    std::optional<Clock::TimePoint> m_last_copy_at;
};

// Creates the process-wide HookState once (later calls keep the first record
// and drop their values) and starts the hooks thread feeding it.
void spawn_hooks_thread(TriggerSender sender, std::shared_ptr<TriggerFlags> triggers, InputHooks& hooks,
                        InputState& input, Clock& clock = steady_clock());

}  // namespace vorlane
