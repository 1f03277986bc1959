#include "capture/hook_state.h"

#include <algorithm>
#include <cstdlib>

namespace vorlane {

namespace {

// Kept at the clock's own resolution: cutting to whole milliseconds would let
// 350.9 ms pass a 350 ms window.
Clock::TimePoint::duration elapsed_since(Clock::TimePoint then, Clock::TimePoint now) {
    // A clock reading earlier than the mark counts as no time at all.
    if (now < then) return Clock::TimePoint::duration::zero();
    return now - then;
}

bool is_modifier_alone(Key key) {
    // Shift, Ctrl and Alt without a side and the two Ctrl keys; each side's
    // Shift and Alt key (as the hooks report those presses) dismisses.
    return key == Key::Shift || key == Key::Control || key == Key::Alt || key == Key::LeftControl ||
           key == Key::RightControl;
}

}  // namespace

bool is_double_click(std::optional<Clock::TimePoint> last_up_at, Clock::TimePoint now,
                     std::chrono::milliseconds double_click_limit, std::int32_t last_up_x,
                     std::int32_t last_up_y, std::int32_t x, std::int32_t y) {
    if (!last_up_at) return false;
    if (elapsed_since(*last_up_at, now) > double_click_limit) return false;
    return std::abs(static_cast<std::int64_t>(x) - last_up_x) <= kDoubleClickSlop &&
           std::abs(static_cast<std::int64_t>(y) - last_up_y) <= kDoubleClickSlop;
}

HookState::HookState(TriggerSender sender, std::shared_ptr<TriggerFlags> triggers, InputSettings& input,
                     Clock& clock)
    : m_sender(std::move(sender)), m_triggers(std::move(triggers)), m_input(input), m_clock(clock) {}

void HookState::send(TriggerKind kind, std::int32_t x, std::int32_t y) {
    (void)m_sender.send(TriggerEvent{kind, x, y});  // a gone receiver is ignored
}

HookVerdict HookState::on_mouse(const MouseInput& input) {
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return HookVerdict::PassOn;  // a hook never waits
    if (m_triggers->paused.load(std::memory_order_relaxed)) return HookVerdict::PassOn;

    switch (input.action) {
        case MouseAction::LeftDown:
            m_down_x = input.x;
            m_down_y = input.y;
            return HookVerdict::PassOn;
        case MouseAction::LeftUp:
            if (m_triggers->trigger_pill.load(std::memory_order_relaxed)) on_left_up(input.x, input.y);
            return HookVerdict::PassOn;
        case MouseAction::RightDown:
            if (m_triggers->trigger_ctrl_right_click.load(std::memory_order_relaxed) && input.ctrl_held) {
                m_right_click_armed = true;
                return HookVerdict::Swallow;
            }
            m_right_click_armed = false;
            return HookVerdict::PassOn;
        case MouseAction::RightUp:
            if (!m_right_click_armed) return HookVerdict::PassOn;
            m_right_click_armed = false;
            send(TriggerKind::CtrlRightClick, input.x, input.y);
            return HookVerdict::Swallow;
        case MouseAction::Wheel:
            send(TriggerKind::Dismiss);
            return HookVerdict::PassOn;
        case MouseAction::Other:
            return HookVerdict::PassOn;
    }
    return HookVerdict::PassOn;
}

void HookState::on_left_up(std::int32_t x, std::int32_t y) {
    // Wide enough that a drag across a very large desktop cannot overflow.
    const std::int64_t dx = static_cast<std::int64_t>(x) - m_down_x;
    const std::int64_t dy = static_cast<std::int64_t>(y) - m_down_y;
    const std::int64_t distance_squared = dx * dx + dy * dy;
    const auto now = m_clock.now();
    const auto limit = std::clamp(m_input.double_click_time(), kDoubleClickMin, kDoubleClickMax);
    const bool is_double = is_double_click(m_last_up_at, now, limit, m_last_up_x, m_last_up_y, x, y);
    m_last_up_at = now;
    m_last_up_x = x;
    m_last_up_y = y;
    if (distance_squared > kDragDistanceSquared || is_double) send(TriggerKind::MouseSelection, x, y);
}

HookVerdict HookState::on_key(const KeyInput& input) {
    // Only real key presses count: releases, menu keys (Alt combinations)
    // and synthesized input (our own Ctrl+C and Ctrl+V) pass unexamined.
    if (input.action != KeyAction::Press || input.injected) return HookVerdict::PassOn;
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return HookVerdict::PassOn;
    if (m_triggers->paused.load(std::memory_order_relaxed)) return HookVerdict::PassOn;

    if (is_modifier_alone(input.key)) return HookVerdict::PassOn;
    if (input.key == Key::C && input.ctrl_held &&
        m_triggers->trigger_double_copy.load(std::memory_order_relaxed)) {
        const auto now = m_clock.now();
        if (m_last_copy_at && elapsed_since(*m_last_copy_at, now) <= kDoubleCopyWindow) {
            m_last_copy_at.reset();
            send(TriggerKind::DoubleCopy);
        } else {
            m_last_copy_at = now;
        }
        return HookVerdict::PassOn;
    }
    send(TriggerKind::Dismiss);
    return HookVerdict::PassOn;  // the application performs its own copy
}

HookState& process_hook_state(TriggerSender sender, std::shared_ptr<TriggerFlags> triggers,
                              InputSettings& input, Clock& clock) {
    static std::once_flag created;
    static HookState* state = nullptr;
    std::call_once(created,
                   [&] { state = new HookState(std::move(sender), std::move(triggers), input, clock); });
    return *state;
}

}  // namespace vorlane
