#pragma once

// Everything outside the program's own logic that the desktop program uses:
// the shell and the platform's ports. The program passes the real adapters;
// tests pass fakes. All references outlive the program's threads.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "capture/selection.h"
#include "platform/accessibility.h"
#include "platform/app_names.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/data_protection.h"
#include "platform/host_registration.h"
#include "platform/http.h"
#include "platform/input_hooks.h"
#include "platform/keyboard.h"
#include "platform/known_folders.h"
#include "platform/paused_apps.h"
#include "platform/window_system.h"
#include "shell/shell.h"
#include "swapper/swap.h"

namespace vorlane {

class ClipboardWork;

// Where the program's status lines and log records go (standard output in the
// program, a buffer in tests).
struct AppOutput {
    std::function<void(const std::string& line)> status;    // printed verbatim, line break added
    std::function<void(const std::string& message)> warn;   // a warning log record
    std::function<void(const std::string& message)> fatal;  // standard error, before a failure exit
};

// Starts `work` on a detached thread of its own; false when none could be started.
bool start_detached_thread(std::function<void()> work);

struct AppServices {
    Shell& shell;
    WindowSystem& windows;
    Clipboard& clipboard;
    KeySynthesizer& keys;
    Accessibility& accessibility;
    Clock& clock;
    const KnownFolders& folders;
    const DataProtection& protection;
    BrowserHostEntries& browsers;
    HttpClientFactory& http;
    InputHooks& hooks;
    InputSettings& input;
    const ApplicationNames* app_names = nullptr;
    AppOutput output;
    // The release service's base address, ending in "/api/v1".
    std::string release_service = "https://releases.pellmoorstudios.com/api/v1";
    // The paused applications a new user database starts with, under the
    // platform's names (empty: the fixed Windows list).
    std::span<const PausedAppName> default_paused_apps{};
    // How long an hour-long pause lasts (shortened in tests).
    std::chrono::milliseconds pause_length{std::chrono::hours(1)};
    // Captures and swaps in flight, so an exit can let them finish.
    ClipboardWork* clipboard_work = nullptr;
    LateCopyWatcher* late_copies = nullptr;
    // Fed by the input hooks, when they are started through PressOrderHooks.
    const PressOrder* presses = nullptr;
    // How the short-lived threads (auto-hide, shortcut capture, pause timer,
    // the dispatcher) start; tests keep the work and run it themselves.
    std::function<bool(std::function<void()>)> start_thread = start_detached_thread;

    CaptureDevices capture_devices() const {
        return {windows, accessibility, clipboard, keys, clock, app_names, late_copies, presses};
    }
    SwapDevices swap_devices() const { return {clipboard, keys, windows, clock, late_copies}; }
};

// Counts the captures and swaps that hold the clipboard, so the program can
// wait (bounded) for them before it ends: one caught midway would leave the
// user's clipboard unrestored.
class ClipboardWork {
public:
    class Scope {
    public:
        explicit Scope(ClipboardWork* work);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ClipboardWork* m_work;
    };
    // True when nothing is in flight by the deadline. New work is refused
    // from then on (it would start after the exit was decided).
    bool drain(std::chrono::milliseconds timeout);
    bool closing() const;

private:
    friend class Scope;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_active = 0;
    bool m_closing = false;
};

}  // namespace vorlane
