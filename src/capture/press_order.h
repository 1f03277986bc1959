#pragma once

// Where the user's own key and button presses fall among the keys this
// program synthesizes, in the order the input hooks see them. The hooks see
// our strokes in the same stream as the user's (flagged as injected), so a
// press of the user's seen after one of ours really came after it; a clock
// read on either side could not tell, since the hooks run behind the input.
//
// A capture that gave up asks it whether the user pressed anything after its
// copy chord: a copy that comes after that may be the user's own and is kept.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/input_hooks.h"

namespace vorlane {

class PressOrder {
public:
    // The hooks' side: cheap, never blocks.
    void on_user_press() {
        m_injected_at_user_press.store(m_injected.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    void on_injected_press() { m_injected.fetch_add(1, std::memory_order_relaxed); }

    // A point in the stream, taken before sending strokes.
    std::uint64_t mark() const { return m_injected.load(std::memory_order_relaxed); }
    // True when a press of the user's came after an injected press that came
    // after `mark`: the user acted after our strokes. False while our strokes
    // have not been seen at all (no hooks, or the input never arrived), since
    // nothing then says which came first.
    bool user_pressed_after_strokes_since(std::uint64_t mark) const {
        return m_injected_at_user_press.load(std::memory_order_relaxed) > mark;
    }

private:
    std::atomic<std::uint64_t> m_injected{0};
    // How many injected presses had been seen at the user's latest press.
    std::atomic<std::uint64_t> m_injected_at_user_press{0};
};

// Input hooks that tell `order` of every key and button press before the
// gesture logic sees it; otherwise `hooks` unchanged.
class PressOrderHooks final : public InputHooks {
public:
    PressOrderHooks(InputHooks& hooks, PressOrder& order) : m_hooks(hooks), m_order(order) {}
    void start(InputHookSink& sink) override;

private:
    InputHooks& m_hooks;
    PressOrder& m_order;
    std::unique_ptr<InputHookSink> m_tap;
};

}  // namespace vorlane
