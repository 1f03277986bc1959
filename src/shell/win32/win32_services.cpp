// The shell's system services: hot keys, the Run key entry, and finding the
// WebView2 runtime.

#include <chrono>
#include <future>

#include "shell/win32/win32_shell.h"

#include "platform/win32/capture/keys_win32.h"

namespace vorlane::win32 {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A registration asked for off the main thread waits this long for the main
// thread to make it (a loop that has ended never will).
constexpr std::chrono::seconds kMainThreadWait{5};

// Runs `work` on the main thread and waits (bounded) for its status; a wait
// that runs out, or work that never ran, counts as done.
Status on_main_and_wait(Win32Shell& shell, std::function<Status()> work) {
    auto done = std::make_shared<std::promise<Status>>();
    auto result = done->get_future();
    shell.post([done, work = std::move(work)] { done->set_value(work()); });
    if (result.wait_for(kMainThreadWait) != std::future_status::ready) return {};
    try {
        return result.get();
    } catch (const std::future_error&) {
        return {};
    }
}

UINT hotkey_modifiers(std::uint32_t modifiers) {
    // No auto-repeat: holding the chord is one press.
    UINT out = MOD_NOREPEAT;
    if (modifiers & modifier::kAlt) out |= MOD_ALT;
    if (modifiers & modifier::kControl) out |= MOD_CONTROL;
    if (modifiers & modifier::kShift) out |= MOD_SHIFT;
    if (modifiers & modifier::kSuper) out |= MOD_WIN;
    return out;
}

}  // namespace

// ---------------------------------------------------------------- hot keys

Win32Hotkeys::Win32Hotkeys(Win32Shell& shell) : m_shell(shell), m_keys(make_system_key_synthesizer()) {}

Status Win32Hotkeys::unregister_all() {
    if (!m_shell.on_main_thread()) return on_main_and_wait(m_shell, [this] { return unregister_all(); });
    std::optional<std::string> failure;
    for (const auto& [id, handler] : m_handlers)
        if (!UnregisterHotKey(m_shell.host(), id) && !failure) failure = error_text(GetLastError());
    m_handlers.clear();
    if (failure) return make_error(*failure);
    return {};
}

Status Win32Hotkeys::register_shortcut(const Accelerator& accelerator,
                                       std::function<void(ShortcutState)> handler) {
    if (!m_shell.on_main_thread())
        return on_main_and_wait(m_shell, [this, accelerator, handler = std::move(handler)]() mutable {
            return register_shortcut(accelerator, std::move(handler));
        });
    if (!m_shell.host()) return make_error("The shell's window could not be created");
    const int id = m_next_id++;
    // Another program holding the chord makes this fail with the system's
    // "Hot key is already registered".
    if (!RegisterHotKey(m_shell.host(), id, hotkey_modifiers(accelerator.modifiers),
                        win32::virtual_key(accelerator.key)))
        return make_error(error_text(GetLastError()));
    m_handlers[id] = std::move(handler);
    return {};
}

void Win32Hotkeys::pressed(int id) {
    auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !it->second) return;
    auto handler = it->second;
    // The capture that follows types Ctrl+C: the user's fingers are still on
    // the shortcut's modifiers, so let go of them first, as the X11 shortcut
    // lets go of its grab.
    release_held_modifiers(*m_keys, [](Key key) { return win32::is_key_down(key); });
    handler(ShortcutState::Pressed);
}

// ---------------------------------------------------------------- start at login

Status RunKeyAutostart::enable() {
    const auto exe = executable_path();
    if (exe.empty()) return make_error(error_text(GetLastError()));
    // Quoted: the path may hold spaces ("C:\Program Files\...").
    const std::wstring command = L"\"" + exe.wstring() + L"\"";
    const std::wstring name = m_value_name();
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, command.c_str(),
                                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) return make_error(error_text(static_cast<DWORD>(status)));
    return {};
}

Status RunKeyAutostart::disable() {
    const std::wstring name = m_value_name();
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return make_error(error_text(static_cast<DWORD>(status)));
    return {};
}

Result<bool> RunKeyAutostart::is_enabled() {
    const std::wstring name = m_value_name();
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) return true;
    if (status == ERROR_FILE_NOT_FOUND) return false;
    return make_error(error_text(static_cast<DWORD>(status)));
}

// ---------------------------------------------------------------- WebView2 runtime

Result<RuntimeEntry> find_webview2_runtime() {
    RuntimeEntry entry;
    // A WebView2Loader.dll shipped beside the program takes precedence: it
    // knows runtimes (fixed-version ones too) that the registry does not.
    const auto exe = executable_path();
    if (!exe.empty()) {
        const auto loader = exe.parent_path() / "WebView2Loader.dll";
        if (std::filesystem::exists(loader)) {
            if (HMODULE module = LoadLibraryW(loader.c_str())) {
                entry.loader =
                    reinterpret_cast<webview2::CreateEnvironmentWithOptions>(reinterpret_cast<void*>(
                        GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
                if (entry.loader) {
                    entry.module = module;
                    return entry;
                }
                FreeLibrary(module);
            }
        }
    }

    // The Evergreen runtime, then the preview channels that carry the same
    // client DLL.
    static constexpr const wchar_t* kChannels[] = {
        L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
        L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
        L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
        L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
    };
    for (const wchar_t* channel : kChannels) {
        const std::wstring key = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + channel;
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            wchar_t folder[MAX_PATH * 2] = {};
            DWORD size = sizeof(folder);
            if (RegGetValueW(root, key.c_str(), L"EBWebView", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY, nullptr,
                             folder, &size) != ERROR_SUCCESS)
                continue;
            const auto dll =
                std::filesystem::path(folder) / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
            if (!std::filesystem::exists(dll)) continue;
            HMODULE module = LoadLibraryW(dll.c_str());
            if (!module) continue;
            entry.internal = reinterpret_cast<webview2::CreateEnvironmentInternal>(reinterpret_cast<void*>(
                GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
            if (entry.internal) {
                entry.module = module;
                return entry;
            }
            FreeLibrary(module);
        }
    }
    return make_error(
        "The Microsoft Edge WebView2 Runtime is not installed. Vorlane needs it to show its windows: install "
        "the "
        "WebView2 Runtime from https://developer.microsoft.com/microsoft-edge/webview2/ and start Vorlane "
        "again.");
}

}  // namespace vorlane::win32
