#pragma once

// System-wide input observation for the trigger gestures. Windows: one
// WH_MOUSE_LL and one WH_KEYBOARD_LL hook installed on the thread
// "vorlane-win32-hooks", which waits in GetMessageW for the life of the
// process. Linux (X11): XRecord (or XInput2 raw events) for observation and a
// root-window XGrabButton(Button3, ControlMask + lock variants) to swallow
// Ctrl+right-click, the X events translated into the message kinds below.
//
// The adapter calls the sink from one thread, one input at a time, and must
// return promptly: the sink never waits. Key codes are Windows virtual-key
// codes (platform/keyboard.h) on every platform.

#include <chrono>
#include <cstdint>
#include <memory>

namespace vorlane {

enum class MouseMessage {
    LeftDown,   // WM_LBUTTONDOWN
    LeftUp,     // WM_LBUTTONUP
    RightDown,  // WM_RBUTTONDOWN
    RightUp,    // WM_RBUTTONUP
    Wheel,      // WM_MOUSEWHEEL (vertical)
    Other,      // moves, middle and extra buttons, horizontal wheel
};

struct MouseInput {
    MouseMessage message = MouseMessage::Other;
    std::int32_t x = 0;  // screen point as the system reports it
    std::int32_t y = 0;
};

enum class KeyMessage {
    KeyDown,     // WM_KEYDOWN (auto-repeats arrive as further presses)
    KeyUp,       // WM_KEYUP
    SysKeyDown,  // WM_SYSKEYDOWN (Alt held, or F10)
    SysKeyUp,    // WM_SYSKEYUP
};

struct KeyInput {
    KeyMessage message = KeyMessage::KeyDown;
    std::uint32_t vk = 0;
    bool injected = false;  // LLKHF_INJECTED: synthesized, ours included
};

enum class HookVerdict {
    PassOn,   // CallNextHookEx: the applications get the input
    Swallow,  // return 1: nobody else sees it
};

// What the gesture logic is told of each input.
class InputHookSink {
public:
    virtual ~InputHookSink() = default;
    virtual HookVerdict on_mouse(const MouseInput& input) = 0;
    virtual HookVerdict on_key(const KeyInput& input) = 0;
};

// Key state and system timing the gesture logic asks for while it handles an
// input; called from inside the hook, so they must be cheap and never block.
class InputState {
public:
    virtual ~InputState() = default;
    // GetAsyncKeyState's most significant bit.
    virtual bool is_key_down(std::uint32_t vk) = 0;
    // GetDoubleClickTime.
    virtual std::chrono::milliseconds double_click_time() = 0;
};

class InputHooks {
public:
    virtual ~InputHooks() = default;
    // Starts the hooks thread feeding `sink` (which must outlive the process
    // or the hooks). Failures are silent: a hook that cannot be installed is
    // simply absent, a thread that cannot start leaves the gestures inert.
    virtual void start(InputHookSink& sink) = 0;
};

// The platform's adapters (linux/ or win32/).
std::unique_ptr<InputHooks> make_system_input_hooks();
std::unique_ptr<InputState> make_system_input_state();

}  // namespace vorlane
