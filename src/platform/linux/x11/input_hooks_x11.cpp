// The input-hook port on X11: the observer's events become the low-level hook
// messages; the Ctrl state the gesture logic asks for is the observer's own
// tracking (XRecord shows every client's keys).

#include <atomic>
#include <mutex>

#include "platform/input_hooks.h"
#include "platform/linux/x11/x11_desktop.h"
#include "platform/linux/x11/x11_input.h"

namespace vorlane {

namespace {

std::atomic<bool> g_ctrl_down{false};

class X11InputState final : public InputState {
public:
    X11InputState() : m_double_click(x11::double_click_time()) {}
    bool is_key_down(std::uint32_t vk) override {
        if (vk == 0x11 || vk == 0xA2 || vk == 0xA3) return g_ctrl_down.load(std::memory_order_relaxed);
        return false;
    }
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
                g_ctrl_down.store(event.ctrl_down, std::memory_order_relaxed);
                MouseInput mouse{MouseMessage::Other, event.x, event.y};
                KeyInput key{KeyMessage::KeyDown, event.vk, event.injected};
                switch (event.kind) {
                    case x11::InputKind::LeftDown:
                        mouse.message = MouseMessage::LeftDown;
                        break;
                    case x11::InputKind::LeftUp:
                        mouse.message = MouseMessage::LeftUp;
                        break;
                    case x11::InputKind::RightDown:
                        mouse.message = MouseMessage::RightDown;
                        break;
                    case x11::InputKind::RightUp:
                        mouse.message = MouseMessage::RightUp;
                        break;
                    case x11::InputKind::Wheel:
                        mouse.message = MouseMessage::Wheel;
                        break;
                    case x11::InputKind::OtherMouse:
                        break;
                    case x11::InputKind::KeyDown:
                        return sink.on_key(key) == HookVerdict::Swallow;
                    case x11::InputKind::SysKeyDown:
                        key.message = KeyMessage::SysKeyDown;
                        return sink.on_key(key) == HookVerdict::Swallow;
                    case x11::InputKind::KeyUp:
                        key.message = KeyMessage::KeyUp;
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
std::unique_ptr<InputState> make_system_input_state() { return std::make_unique<X11InputState>(); }

}  // namespace vorlane
