#include "capture/press_order.h"

namespace vorlane {

namespace {

class PressTap final : public InputHookSink {
public:
    PressTap(InputHookSink& sink, PressOrder& order) : m_sink(sink), m_order(order) {}

    HookVerdict on_mouse(const MouseInput& input) override {
        // Nothing here synthesizes mouse input: every button press is the user's.
        if (input.action == MouseAction::LeftDown || input.action == MouseAction::RightDown)
            m_order.on_user_press();
        return m_sink.on_mouse(input);
    }

    HookVerdict on_key(const KeyInput& input) override {
        if (input.action == KeyAction::Press || input.action == KeyAction::MenuPress) {
            if (input.injected)
                m_order.on_injected_press();
            else
                m_order.on_user_press();
        }
        return m_sink.on_key(input);
    }

private:
    InputHookSink& m_sink;
    PressOrder& m_order;
};

}  // namespace

void PressOrderHooks::start(InputHookSink& sink) {
    // The hooks keep calling the tap for the life of the process.
    if (!m_tap) m_tap = std::make_unique<PressTap>(sink, m_order);
    m_hooks.start(*m_tap);
}

}  // namespace vorlane
