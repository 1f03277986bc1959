// The input-hook port on X11: the observer's events become the port's inputs,
// each with the Ctrl state the observer tracked for it (XRecord shows every
// client's keys).

#include <mutex>

#include "platform/input_hooks.h"
#include "platform/linux/x11/x11_desktop.h"
#include "platform/linux/x11/x11_input.h"

namespace vorlane {

namespace {

class X11InputSettings final : public InputSettings {
public:
    X11InputSettings() : m_double_click(x11::double_click_time()) {}
    std::chrono::milliseconds double_click_time() override { return m_double_click; }

private:
    std::chrono::milliseconds m_double_click;
};

class X11InputHooks final : public InputHooks {
public:
    void start(InputHookSink& sink) override {
        std::lock_guard lock(m_mutex);
        if (m_observer) return;
        m_observer = x11::InputObserver::start(
            [&sink](const x11::InputEvent& event) {
                MouseInput mouse{MouseAction::Other, event.x, event.y, event.ctrl_down};
                KeyInput key{KeyAction::Press, event.key, event.injected, event.ctrl_down};
                switch (event.kind) {
                    case x11::InputKind::LeftDown:
                        mouse.action = MouseAction::LeftDown;
                        break;
                    case x11::InputKind::LeftUp:
                        mouse.action = MouseAction::LeftUp;
                        break;
                    case x11::InputKind::RightDown:
                        mouse.action = MouseAction::RightDown;
                        break;
                    case x11::InputKind::RightUp:
                        mouse.action = MouseAction::RightUp;
                        break;
                    case x11::InputKind::Wheel:
                        mouse.action = MouseAction::Wheel;
                        break;
                    case x11::InputKind::OtherMouse:
                        break;
                    case x11::InputKind::KeyDown:
                        return sink.on_key(key) == HookVerdict::Swallow;
                    case x11::InputKind::MenuKeyDown:
                        key.action = KeyAction::MenuPress;
                        return sink.on_key(key) == HookVerdict::Swallow;
                    case x11::InputKind::KeyUp:
                        key.action = KeyAction::Release;
                        return sink.on_key(key) == HookVerdict::Swallow;
                }
                return sink.on_mouse(mouse) == HookVerdict::Swallow;
            },
            "vorlane-x11-hooks");
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<x11::InputObserver> m_observer;
};

}  // namespace

std::unique_ptr<InputHooks> make_system_input_hooks() { return std::make_unique<X11InputHooks>(); }
std::unique_ptr<InputSettings> make_system_input_settings() { return std::make_unique<X11InputSettings>(); }

}  // namespace vorlane
