#include "platform/input_hooks.h"

#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/win32/capture/input_hooks_win32.h"
#include "platform/win32/capture/keys_win32.h"
#include "platform/win32/win32_include.h"

namespace vorlane {
namespace {

std::atomic<InputHookSink*> g_sink{nullptr};
// GetTickCount when a hook procedure was last called, for the watchdog.
std::atomic<DWORD> g_last_hook_call{0};

// How often the hooks thread asks whether its hooks still deliver.
constexpr UINT kWatchdogIntervalMs = 2000;

LRESULT pass_on(int code, WPARAM message, LPARAM data) {
    return CallNextHookEx(nullptr, code, message, data);
}

MouseAction mouse_action(WPARAM message) {
    switch (message) {
        case WM_LBUTTONDOWN:
            return MouseAction::LeftDown;
        case WM_LBUTTONUP:
            return MouseAction::LeftUp;
        case WM_RBUTTONDOWN:
            return MouseAction::RightDown;
        case WM_RBUTTONUP:
            return MouseAction::RightUp;
        case WM_MOUSEWHEEL:
            return MouseAction::Wheel;
        default:
            return MouseAction::Other;
    }
}

std::optional<KeyAction> key_action(WPARAM message) {
    switch (message) {
        case WM_KEYDOWN:
            return KeyAction::Press;
        case WM_KEYUP:
            return KeyAction::Release;
        case WM_SYSKEYDOWN:
            return KeyAction::MenuPress;
        case WM_SYSKEYUP:
            return KeyAction::MenuRelease;
        default:
            return std::nullopt;
    }
}

bool ctrl_held() {
    return win32::is_ctrl_down(
        [](int code) { return (static_cast<unsigned short>(GetAsyncKeyState(code)) & 0x8000) != 0; });
}

// Names the calling thread where the system can (Windows 10 1607 and later).
void name_this_thread(const wchar_t* name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    auto set = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set) set(GetCurrentThread(), name);
}

// Low-level hooks need no module; one that fails to install is simply absent.
HHOOK install(int kind, HOOKPROC procedure) { return SetWindowsHookExW(kind, procedure, nullptr, 0); }

class Win32InputHooks final : public InputHooks {
public:
    void start(InputHookSink& sink) override {
        g_sink.store(&sink);
        try {
            std::thread(win32::run_input_hooks).detach();
        } catch (const std::system_error&) {
            // No thread, no gestures; nothing else depends on it.
        }
    }
};

class Win32InputSettings final : public InputSettings {
public:
    std::chrono::milliseconds double_click_time() override {
        return std::chrono::milliseconds(GetDoubleClickTime());
    }
};

}  // namespace

namespace win32 {

void set_hook_sink(InputHookSink* sink) { g_sink.store(sink); }

bool hooks_went_silent(DWORD last_input_tick, DWORD last_hook_tick) {
    // Differences of tick counts stay right across the 49.7-day wrap.
    return static_cast<LONG>(last_input_tick - last_hook_tick) > static_cast<LONG>(kHookSilenceToleranceMs);
}

LRESULT CALLBACK on_mouse_hook(int code, WPARAM message, LPARAM data) {
    g_last_hook_call.store(GetTickCount());
    if (code < 0) return pass_on(code, message, data);
    InputHookSink* sink = g_sink.load();
    if (!sink) return pass_on(code, message, data);
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    const MouseInput input{mouse_action(message), static_cast<std::int32_t>(event->pt.x),
                           static_cast<std::int32_t>(event->pt.y), message != WM_MOUSEMOVE && ctrl_held()};
    if (sink->on_mouse(input) == HookVerdict::Swallow) return 1;
    return pass_on(code, message, data);
}

LRESULT CALLBACK on_keyboard_hook(int code, WPARAM message, LPARAM data) {
    g_last_hook_call.store(GetTickCount());
    if (code < 0) return pass_on(code, message, data);
    InputHookSink* sink = g_sink.load();
    const auto action = key_action(message);
    if (!sink || !action) return pass_on(code, message, data);
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    const KeyInput input{*action, win32::key_of_virtual_key(event->vkCode),
                         (event->flags & LLKHF_INJECTED) != 0, ctrl_held()};
    if (sink->on_key(input) == HookVerdict::Swallow) return 1;
    return pass_on(code, message, data);
}

void run_input_hooks() {
    name_this_thread(L"vorlane-win32-hooks");
    // Windows removes a low-level hook, without telling, whose procedure
    // misses LowLevelHooksTimeout; a busy machine must not starve this thread.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    HHOOK mouse = install(WH_MOUSE_LL, on_mouse_hook);
    HHOOK keyboard = install(WH_KEYBOARD_LL, on_keyboard_hook);
    g_last_hook_call.store(GetTickCount());
    const UINT_PTR watchdog = SetTimer(nullptr, 0, kWatchdogIntervalMs, nullptr);
    // The system calls low-level hooks while their thread waits for messages;
    // nothing here needs translating or dispatching.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message != WM_TIMER || message.wParam != watchdog) continue;
        LASTINPUTINFO input{};
        input.cbSize = sizeof(input);
        if (!GetLastInputInfo(&input) || !hooks_went_silent(input.dwTime, g_last_hook_call.load())) continue;
        // The user typed or moved the mouse and no hook heard it: they were
        // removed. Install them again.
        if (mouse) UnhookWindowsHookEx(mouse);
        if (keyboard) UnhookWindowsHookEx(keyboard);
        mouse = install(WH_MOUSE_LL, on_mouse_hook);
        keyboard = install(WH_KEYBOARD_LL, on_keyboard_hook);
        g_last_hook_call.store(GetTickCount());
    }
    if (watchdog) KillTimer(nullptr, watchdog);
    if (mouse) UnhookWindowsHookEx(mouse);
    if (keyboard) UnhookWindowsHookEx(keyboard);
}

}  // namespace win32

std::unique_ptr<InputHooks> make_system_input_hooks() { return std::make_unique<Win32InputHooks>(); }
std::unique_ptr<InputSettings> make_system_input_settings() { return std::make_unique<Win32InputSettings>(); }

}  // namespace vorlane
