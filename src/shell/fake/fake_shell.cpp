#include "shell/fake/fake_shell.h"

namespace vorlane {

bool FakeShellWindow::is_visible() {
    std::lock_guard lock(m_mutex);
    return visible;
}

void FakeShellWindow::show(bool focus) {
    std::lock_guard lock(m_mutex);
    calls.push_back(focus ? "show" : "show-unfocused");
    visible = true;
}

void FakeShellWindow::hide() {
    std::lock_guard lock(m_mutex);
    calls.push_back("hide");
    visible = false;
}

void FakeShellWindow::set_focus() {
    std::lock_guard lock(m_mutex);
    calls.push_back("focus");
}

void FakeShellWindow::unminimize() {
    std::lock_guard lock(m_mutex);
    calls.push_back("unminimize");
    minimized = false;
}

void FakeShellWindow::minimize() {
    std::lock_guard lock(m_mutex);
    calls.push_back("minimize");
    minimized = true;
}

void FakeShellWindow::move_to(std::int32_t x, std::int32_t y) {
    std::lock_guard lock(m_mutex);
    calls.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    position = {x, y};
}

void FakeShellWindow::set_inner_size(std::int32_t w, std::int32_t h) {
    std::lock_guard lock(m_mutex);
    calls.push_back("size " + std::to_string(w) + " " + std::to_string(h));
    width = w;
    height = h;
}

void FakeShellWindow::start_dragging() {
    std::lock_guard lock(m_mutex);
    calls.push_back("drag");
}

std::vector<std::string> FakeShellWindow::take_calls() {
    std::lock_guard lock(m_mutex);
    return std::exchange(calls, {});
}

Status FakeTrayItem::set_checked(bool value) {
    if (fail_set) return make_error("tray item is gone");
    checked = value;
    return {};
}

std::optional<bool> FakeTrayItem::is_checked() {
    if (spec.kind != TrayItemKind::Check) return std::nullopt;
    return checked;
}

Status FakeGlobalShortcuts::unregister_all() {
    ++unregister_calls;
    registered.reset();
    handler = nullptr;
    return {};
}

Status FakeGlobalShortcuts::register_shortcut(const Accelerator& accelerator,
                                              std::function<void(ShortcutState)> on_press) {
    if (on_register) on_register();
    if (refuse) return make_error(*refuse);
    registered = accelerator;
    handler = std::move(on_press);
    return {};
}

bool FakeGlobalShortcuts::press(ShortcutState state) {
    if (!handler) return false;
    handler(state);
    return true;
}

Status FakeAutostart::enable() {
    calls.push_back("enable");
    if (fail) return make_error(*fail);
    enabled = true;
    return {};
}

Status FakeAutostart::disable() {
    calls.push_back("disable");
    if (fail) return make_error(*fail);
    enabled = false;
    return {};
}

FakeShell::FakeShell() : m_main(std::this_thread::get_id()) {}

bool FakeShell::claim_single_instance(const std::string&, const std::vector<std::string>& args,
                                      SecondInstanceHandler handler) {
    if (other_instance_running) {
        handed_over.push_back(args);
        return false;
    }
    second_instance = std::move(handler);
    return true;
}

Status FakeShell::build(const ApplicationContext& context, CommandHandler handler) {
    if (fail_build) return make_error(*fail_build);
    built = context;
    for (const auto& definition : context.windows) {
        auto& window = add_window(definition.label);
        window.visible = definition.visible;
        window.width = definition.width;
        window.height = definition.height;
    }
    command_handler = std::move(handler);
    return {};
}

int FakeShell::run(std::function<Status()> setup) {
    if (auto ready = setup(); !ready) return 1;
    run_posted();
    return exit_status.value_or(0);
}

void FakeShell::request_exit(int status) {
    std::lock_guard lock(m_mutex);
    if (!exit_status) exit_status = status;
}

ShellWindow* FakeShell::window(std::string_view label) { return fake_window(label); }

FakeShellWindow* FakeShell::fake_window(std::string_view label) {
    std::lock_guard lock(m_mutex);
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
}

FakeShellWindow& FakeShell::add_window(const std::string& label) {
    std::lock_guard lock(m_mutex);
    auto& slot = windows[label];
    if (!slot) slot = std::make_unique<FakeShellWindow>(label);
    return *slot;
}

void FakeShell::remove_window(std::string_view label) {
    std::lock_guard lock(m_mutex);
    if (auto it = windows.find(label); it != windows.end()) windows.erase(it);
}

void FakeShell::set_window_event_handler(std::string_view label, WindowEventHandler handler) {
    std::lock_guard lock(m_mutex);
    window_handlers[std::string(label)] = std::move(handler);
}

bool FakeShell::send_window_event(std::string_view label, WindowEventKind kind) {
    WindowEventHandler handler;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = window_handlers.find(label); it != window_handlers.end()) handler = it->second;
    }
    const bool prevented = handler && handler(WindowEvent{kind});
    if (kind == WindowEventKind::CloseRequested && !prevented)
        if (auto* w = fake_window(label)) w->hide();
    return prevented;
}

void FakeShell::post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(task));
}

int FakeShell::run_posted() {
    int count = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty()) return count;
            task = std::move(m_posted.front());
            m_posted.pop_front();
        }
        task();
        ++count;
    }
}

bool FakeShell::Answer::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return given.wait_for(lock, timeout, [this] { return answered; });
}

std::shared_ptr<FakeShell::Answer> FakeShell::invoke(const std::string& command, nlohmann::json args,
                                                     const std::string& label) {
    auto answer = std::make_shared<Answer>();
    Invocation call{command, std::move(args), label, Responder([answer](bool ok, std::string json) {
                        std::lock_guard lock(answer->mutex);
                        answer->answered = true;
                        answer->ok = ok;
                        answer->json = std::move(json);
                        ++answer->count;
                        answer->given.notify_all();
                    })};
    if (!command_handler || !command_handler(call)) call.responder.reject(command_not_found_text(command));
    return answer;
}

Result<std::shared_ptr<TrayItem>> FakeShell::create_tray_item(const TrayItemSpec& spec) {
    if (fail_tray_item && *fail_tray_item == spec.id) return make_error("menu item could not be created");
    auto item = std::make_shared<FakeTrayItem>(spec);
    tray_items.push_back(item);
    return std::shared_ptr<TrayItem>(item);
}

Status FakeShell::create_tray(TrayIconSpec spec) {
    if (fail_tray) return make_error(*fail_tray);
    tray = std::move(spec);
    return {};
}

void FakeShell::click_menu(const std::string& id) {
    for (auto& item : tray_items)
        if (item->spec.id == id && item->spec.kind == TrayItemKind::Check && item->checked)
            item->checked = !*item->checked;
    if (tray && tray->on_menu) tray->on_menu(id);
}

void FakeShell::click_icon(const TrayIconEvent& event) {
    if (tray && tray->on_icon) tray->on_icon(event);
}

Status FakeShell::open_url(const std::string& url) {
    if (fail_open_url) return make_error(*fail_open_url);
    opened_urls.push_back(url);
    return {};
}

void FakeShell::emit(const std::string& event, const std::string& payload_json) {
    std::lock_guard lock(m_mutex);
    m_events.push_back({event, payload_json});
}

std::vector<FakeEvent> FakeShell::take_events() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_events, {});
}

std::vector<FakeEvent> FakeShell::events_named(const std::string& name) {
    std::lock_guard lock(m_mutex);
    std::vector<FakeEvent> out;
    for (const auto& e : m_events)
        if (e.name == name) out.push_back(e);
    return out;
}

}  // namespace vorlane
