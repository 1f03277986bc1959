#pragma once

// The Win32 + WebView2 shell. One hidden top-level window owned by the main
// thread carries everything that is not a page: posted work, the tray
// callbacks, hot keys, the second start's WM_COPYDATA and Explorer's
// TaskbarCreated broadcast (which message-only windows never get).

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/keyboard.h"
#include "shell/kept_answers.h"
#include "shell/shell.h"
#include "shell/win32/com.h"
#include "shell/win32/tray_icon.h"
#include "shell/win32/webview2.h"

namespace vorlane::win32 {

class Win32Shell;

// What a failed WebView2 process calls for: a renderer is reloaded, a lost
// browser process takes every webview with it.
enum class ProcessFailureAction { None, Reload, RecreateWebviews };
ProcessFailureAction process_failure_action(int kind);

// The virtual key of the logical primary button: GetAsyncKeyState reads the
// physical buttons, and with swapped buttons the primary one is the right.
int primary_button_vk(bool swapped);

class Win32Window final : public ShellWindow {
public:
    Win32Window(Win32Shell& shell, WindowDefinition definition);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;
    const std::string& label() const override { return m_definition.label; }
    NativeWindow native_handle() override { return m_handle.load(); }
    bool is_visible() override;
    void show(bool focus) override;
    void hide() override;
    void set_focus() override;
    void unminimize() override;
    void minimize() override;
    void move_to(std::int32_t x, std::int32_t y) override;
    void set_inner_size(std::int32_t width, std::int32_t height) override;
    void start_dragging() override;

    // Main thread.
    Status create();
    void attach_webview(webview2::Environment* environment, std::function<void(Status)> done);
    // Closes the controller, before a new one is attached.
    void detach_webview();
    void post_json(const std::string& json);
    HWND hwnd() const { return m_hwnd; }
    const WindowDefinition& definition() const { return m_definition; }
    bool has_bridge() const { return m_bridge; }
    // Large answers of this window's page, kept for it to fetch in pieces.
    const std::shared_ptr<KeptAnswers>& kept_answers() const { return m_kept; }

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
    Status configure_webview(webview2::Environment* environment);
    void on_web_message(webview2::WebMessageReceivedEventArgs* args);
    void fit_webview();
    void focus_webview();
    void sync_webview_visibility();
    void on_process_failed(int kind);

    Win32Shell& m_shell;
    WindowDefinition m_definition;
    bool m_bridge = false;
    HWND m_hwnd = nullptr;
    std::optional<POINT> m_moving_to;
    std::atomic<NativeWindow> m_handle{0};
    ComPtr<webview2::Controller> m_controller;
    ComPtr<webview2::WebView> m_webview;
    std::shared_ptr<KeptAnswers> m_kept = std::make_shared<KeptAnswers>();
};

class Win32TrayItem final : public TrayItem {
public:
    explicit Win32TrayItem(TrayItemSpec spec) : m_spec(std::move(spec)), m_checked(m_spec.checked) {}
    const std::string& id() const override { return m_spec.id; }
    Status set_checked(bool checked) override;
    std::optional<bool> is_checked() override;
    const TrayItemSpec& spec() const { return m_spec; }

private:
    TrayItemSpec m_spec;
    std::atomic<bool> m_checked;
};

class Win32Hotkeys final : public GlobalShortcuts {
public:
    explicit Win32Hotkeys(Win32Shell& shell);
    Status unregister_all() override;
    Status register_shortcut(const Accelerator& accelerator,
                             std::function<void(ShortcutState)> handler) override;
    // Main thread: a WM_HOTKEY with this id.
    void pressed(int id);

private:
    Win32Shell& m_shell;
    std::map<int, std::function<void(ShortcutState)>> m_handlers;
    int m_next_id = 1;
    std::unique_ptr<KeySynthesizer> m_keys;
};

class RunKeyAutostart final : public Autostart {
public:
    // `value_name` names the value under HKCU\...\Run; it may change until
    // the first use (the product name is known once the shell is built).
    explicit RunKeyAutostart(std::function<std::wstring()> value_name)
        : m_value_name(std::move(value_name)) {}
    Status enable() override;
    Status disable() override;
    Result<bool> is_enabled() override;

private:
    std::function<std::wstring()> m_value_name;
};

class Win32Shell final : public Shell, private EventSink {
public:
    Win32Shell();
    ~Win32Shell() override;

    bool claim_single_instance(const std::string& identifier, const std::vector<std::string>& args,
                               SecondInstanceHandler handler) override;
    Status build(const ApplicationContext& context, CommandHandler handler) override;
    int run(std::function<Status()> setup) override;
    void request_exit(int status) override;
    ShellWindow* window(std::string_view label) override;
    void set_window_event_handler(std::string_view label, WindowEventHandler handler) override;
    void post(std::function<void()> task) override;
    bool on_main_thread() const override { return std::this_thread::get_id() == m_main; }
    EventSink& events() override { return *this; }
    Result<std::shared_ptr<TrayItem>> create_tray_item(const TrayItemSpec& spec) override;
    Status create_tray(TrayIconSpec spec) override;
    GlobalShortcuts& shortcuts() override { return m_hotkeys; }
    Autostart& autostart() override { return m_autostart; }
    Status open_url(const std::string& url) override;
    std::optional<std::filesystem::path> resource_dir() override;
    void show_fatal_error(const std::string& text) override;

    // ---- for the windows (main thread)
    HWND host() const { return m_host; }
    const ApplicationContext& context() const { return m_context; }
    bool window_event(const std::string& label, WindowEventKind kind);
    void handle_invocation(Win32Window& window, std::uint64_t id, std::string command, nlohmann::json args);
    webview2::Environment* environment() const { return m_environment.get(); }
    HICON app_icon(bool large);
    // A new environment and new webviews for every window, from the loop.
    void recreate_webviews();

private:
    void emit(const std::string& event, const std::string& payload_json) override;
    static LRESULT CALLBACK host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT on_host_message(UINT message, WPARAM wparam, LPARAM lparam);
    void run_posted();
    NOTIFYICONDATAW tray_data() const;
    bool add_tray_icon();
    void remove_tray_icon();
    void on_tray_callback(UINT mouse_message);
    void show_tray_menu();
    Status create_environment();
    // Pumps messages until `done` holds or the time runs out.
    bool pump_until(const std::function<bool()>& done, DWORD timeout_ms);

    std::thread::id m_main;
    bool m_com = false;
    HWND m_host = nullptr;
    UINT m_taskbar_created = 0;

    std::mutex m_tasks_mutex;
    std::deque<std::function<void()>> m_tasks;

    Handle m_instance_mutex;
    SecondInstanceHandler m_second_instance;
    std::wstring m_identifier;

    ApplicationContext m_context;
    CommandHandler m_command_handler;
    std::vector<std::unique_ptr<Win32Window>> m_windows;
    std::map<std::string, WindowEventHandler, std::less<>> m_window_handlers;
    ComPtr<webview2::Environment> m_environment;
    HMODULE m_webview_module = nullptr;
    bool m_recreating = false;

    std::optional<TrayIconSpec> m_tray;
    HICON m_tray_icon = nullptr;
    bool m_tray_icon_owned = false;
    TrayIconSlot m_tray_slot;
    HICON m_icon_large = nullptr;
    HICON m_icon_small = nullptr;

    Win32Hotkeys m_hotkeys;
    RunKeyAutostart m_autostart;
    std::atomic<int> m_exit_status{0};
};

// Where the runtime is: WebView2Loader.dll beside the executable, or the
// installed Evergreen runtime's client DLL found through the registry; the
// error names the WebView2 Runtime.
struct RuntimeEntry {
    HMODULE module = nullptr;
    webview2::CreateEnvironmentWithOptions loader = nullptr;
    webview2::CreateEnvironmentInternal internal = nullptr;
};
Result<RuntimeEntry> find_webview2_runtime();

std::filesystem::path executable_path();

}  // namespace vorlane::win32
