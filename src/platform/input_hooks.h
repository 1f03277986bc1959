#pragma once

// System-wide input observation for the trigger gestures. Windows: one
// low-level mouse and one low-level keyboard hook installed on the thread
// "vorlane-win32-hooks", which waits for messages for the life of the
// process. Linux (X11): XRecord for observation and a root-window
// XGrabButton(Button3, ControlMask + lock variants) to swallow
// Ctrl+right-click.
//
// The adapter calls the sink from one thread, one input at a time, and must
// return promptly: the sink never waits. Each input carries the modifiers held
// with it, so the gesture logic asks the system for no key state.

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/keyboard.h"

namespace vorlane {

enum class MouseAction {
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    Wheel,  // one notch of the vertical wheel
    Other,  // moves, middle and extra buttons, horizontal wheel
};

struct MouseInput {
    MouseAction action = MouseAction::Other;
    std::int32_t x = 0;  // screen point as the system reports it
    std::int32_t y = 0;
    // Either Ctrl key held at the input (not read for pointer moves, which
    // come by the hundred and never need it).
    bool ctrl_held = false;
};

enum class KeyAction {
    Press,  // auto-repeats arrive as further presses
    Release,
    // The window's menu takes these, not the text: Alt itself, a key with Alt
    // held (Ctrl+Alt is AltGr, so not with Ctrl), and F10.
    MenuPress,
    MenuRelease,
};

struct KeyInput {
    KeyAction action = KeyAction::Press;
    Key key = Key::Other;
    bool injected = false;   // synthesized, ours included
    bool ctrl_held = false;  // either Ctrl key held at the input
};

enum class HookVerdict {
    PassOn,   // the applications get the input
    Swallow,  // nobody else sees it
};

// What the gesture logic is told of each input.
class InputHookSink {
public:
    virtual ~InputHookSink() = default;
    virtual HookVerdict on_mouse(const MouseInput& input) = 0;
    virtual HookVerdict on_key(const KeyInput& input) = 0;
};

// System settings the gesture logic asks for while it handles an input;
// called from inside the hook, so they must be cheap and never block.
class InputSettings {
public:
    virtual ~InputSettings() = default;
    // The longest time between the two clicks of a double click.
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
std::unique_ptr<InputSettings> make_system_input_settings();

}  // namespace vorlane
