#pragma once

// An inspectable shell for tests: windows that log what was done to them,
// events recorded in order, a tray whose items can be clicked, shortcut and
// start-at-login services with scripted failures, and a main loop that runs
// posted work when the test says so.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "shell/shell.h"

namespace vorlane {

class FakeShellWindow final : public ShellWindow {
public:
    explicit FakeShellWindow(std::string label = "popover") : m_label(std::move(label)) {}
    const std::string& label() const override { return m_label; }
    NativeWindow native_handle() override { return handle; }
    bool is_visible() override;
    void show(bool focus) override;
    void hide() override;
    void set_focus() override;
    void unminimize() override;
    void minimize() override;
    void move_to(std::int32_t x, std::int32_t y) override;
    void set_inner_size(std::int32_t width, std::int32_t height) override;
    void start_dragging() override;

    // "show", "show-unfocused", "hide", "focus", "unminimize", "minimize",
    // "move X Y", "size W H", "drag", in call order.
    std::vector<std::string> take_calls();

    NativeWindow handle = 0;
    bool visible = false;
    bool minimized = false;
    ScreenPoint position;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::string> calls;

private:
    std::string m_label;
    std::mutex m_mutex;
};

struct FakeEvent {
    std::string name;
    std::string payload;  // compact JSON
    bool operator==(const FakeEvent&) const = default;
};

class FakeTrayItem final : public TrayItem {
public:
    explicit FakeTrayItem(TrayItemSpec item) : spec(std::move(item)), checked(spec.checked) {}
    const std::string& id() const override { return spec.id; }
    Status set_checked(bool value) override;
    std::optional<bool> is_checked() override;

    TrayItemSpec spec;
    std::optional<bool> checked;  // nullopt: the state cannot be read
    bool fail_set = false;
};

class FakeGlobalShortcuts final : public GlobalShortcuts {
public:
    Status unregister_all() override;
    Status register_shortcut(const Accelerator& accelerator,
                             std::function<void(ShortcutState)> handler) override;

    // Presses the registered shortcut (on the calling thread).
    bool press(ShortcutState state = ShortcutState::Pressed);

    std::optional<Accelerator> registered;
    std::function<void(ShortcutState)> handler;
    std::optional<std::string> refuse;  // the service's error for the next registrations
    int unregister_calls = 0;
    // Runs first in each registration, on the registering thread (a window
    // system that keeps it waiting).
    std::function<void()> on_register;
};

class FakeAutostart final : public Autostart {
public:
    Status enable() override;
    Status disable() override;
    Result<bool> is_enabled() override { return enabled; }
    bool enabled = false;
    std::optional<std::string> fail;
    std::vector<std::string> calls;
};

class FakeShell final : public Shell, private EventSink {
public:
    FakeShell();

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
    GlobalShortcuts& shortcuts() override { return shortcut_service; }
    Autostart& autostart() override { return autostart_service; }
    Status open_url(const std::string& url) override;
    std::optional<std::filesystem::path> resource_dir() override { return resources; }
    void show_fatal_error(const std::string& text) override { fatal_errors_shown.push_back(text); }
    void set_page_data(std::string json_text) override {
        std::lock_guard lock(page_data_mutex);
        page_data = std::move(json_text);
    }

    // ---- for tests
    // Adds a window (build() adds one per definition).
    FakeShellWindow& add_window(const std::string& label);
    FakeShellWindow* fake_window(std::string_view label);
    void remove_window(std::string_view label);
    // Runs the window's event handler; true when it prevented a close.
    bool send_window_event(std::string_view label, WindowEventKind kind);
    // Runs what was posted so far (and what that posts); the count run.
    int run_posted();
    // Calls the command handler as the page would; the answer lands in the
    // returned record once given (ok, JSON text), from whichever thread
    // gives it; wait() before reading one given off the calling thread.
    struct Answer {
        bool answered = false;
        bool ok = false;
        std::string json;
        int count = 0;
        // True once answered, false when `timeout` passed first.
        bool wait(std::chrono::milliseconds timeout);

        std::mutex mutex;
        std::condition_variable given;
    };
    std::shared_ptr<Answer> invoke(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                                   const std::string& label = "dashboard");
    // Clicks a menu item: a check item toggles its mark first.
    void click_menu(const std::string& id);
    void click_icon(const TrayIconEvent& event);
    std::vector<FakeEvent> take_events();
    std::vector<FakeEvent> events_named(const std::string& name);

    std::map<std::string, std::unique_ptr<FakeShellWindow>, std::less<>> windows;
    std::map<std::string, WindowEventHandler, std::less<>> window_handlers;
    CommandHandler command_handler;
    std::optional<ApplicationContext> built;
    std::vector<std::shared_ptr<FakeTrayItem>> tray_items;
    std::optional<TrayIconSpec> tray;
    std::optional<std::string> fail_tray_item;  // id whose creation fails
    std::optional<std::string> fail_tray;
    FakeGlobalShortcuts shortcut_service;
    FakeAutostart autostart_service;
    std::vector<std::string> opened_urls;
    std::optional<std::string> fail_open_url;
    std::optional<std::string> fail_build;        // build() fails with this text
    std::vector<std::string> fatal_errors_shown;  // what show_fatal_error showed
    std::mutex page_data_mutex;
    std::string page_data;  // what set_page_data was last given
    std::optional<std::filesystem::path> resources;
    std::optional<int> exit_status;
    bool other_instance_running = false;
    std::vector<std::vector<std::string>> handed_over;  // args a second start handed over
    SecondInstanceHandler second_instance;

private:
    void emit(const std::string& event, const std::string& payload_json) override;

    std::thread::id m_main;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_posted;
    std::vector<FakeEvent> m_events;
};

}  // namespace vorlane
