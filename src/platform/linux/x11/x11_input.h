#pragma once

// Global input observation on X11. XRecord shows every client's key and button
// events after the fact; a synchronous passive grab of Ctrl+right-button on the
// root lets us decide, per press, whether the client may see it (replayed) or
// not (swallowed). Keys are reported as the program's own (platform/keyboard.h),
// each event with the Ctrl state it came with.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/keyboard.h"

namespace vorlane::x11 {

enum class InputKind {
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    Wheel,
    OtherMouse,  // middle and extra buttons, horizontal wheel
    KeyDown,
    MenuKeyDown,  // Alt itself, a key while Alt is held (not with Ctrl), F10
    KeyUp,
};

struct InputEvent {
    InputKind kind = InputKind::OtherMouse;
    int x = 0;  // root coordinates (mouse kinds)
    int y = 0;
    Key key = Key::Other;    // key kinds
    bool injected = false;   // synthesized by this process (see key_ledger)
    bool ctrl_down = false;  // Control_L or Control_R held when the event happened
};

// Answer of the handler: true swallows the event. Only right-button events
// with Ctrl held can be swallowed; for every other event the answer is ignored.
using InputHandler = std::function<bool(const InputEvent&)>;

class InputObserver {
public:
    ~InputObserver();
    InputObserver(const InputObserver&) = delete;
    InputObserver& operator=(const InputObserver&) = delete;

    // Starts the observing thread (named `thread_name`). Nothing when the
    // display or the RECORD extension is missing. Returns once the record
    // context is enabled and the grabs are in place, so input from then on is
    // seen.
    static std::unique_ptr<InputObserver> start(InputHandler handler,
                                                const char* thread_name = "vorlane-x11-input");

    // Stops the thread and releases the grabs.
    void stop();

private:
    InputObserver() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Key events this process synthesized, so that the observer can mark them as
// injected (XTest events carry no such flag). An entry expires after a while
// so that a key the server never delivered does not hide a real one.
namespace key_ledger {
void expect(unsigned keycode, bool press);
// Takes a matching entry if there is one.
bool take(unsigned keycode, bool press);
}  // namespace key_ledger

}  // namespace vorlane::x11
