#include "shell/win32/win32_shell.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>

#include "core/format.h"
#include "shell/win32/page_protocol.h"

namespace vorlane::win32 {

namespace {

constexpr wchar_t kHostClass[] = L"VorlaneShellHost";
constexpr UINT kRunTasks = WM_APP + 1;
constexpr UINT kTrayCallback = WM_APP + 2;
constexpr UINT kTrayIconId = 1;
constexpr UINT_PTR kTrayRetryTimer = 1;
// Marks our WM_COPYDATA among whatever else a window may be sent.
constexpr ULONG_PTR kHandOverTag = 0x564C4E31;  // "VLN1"
constexpr int kDefaultIconId = 32512;

std::wstring user_name() {
    wchar_t name[257] = {};
    DWORD size = 257;
    return GetUserNameW(name, &size) ? std::wstring(name) : std::wstring();
}

// A mutex name may not contain a backslash after its namespace prefix.
std::wstring mutex_name(const std::wstring& identifier) {
    std::wstring name = L"Local\\" + identifier + L"." + user_name() + L".instance";
    for (std::size_t i = 6; i < name.size(); ++i)
        if (name[i] == L'\\') name[i] = L'_';
    return name;
}

HWND find_running_host(const std::wstring& identifier, HWND self) {
    HWND found = nullptr;
    while ((found = FindWindowExW(nullptr, found, kHostClass, identifier.c_str())) != nullptr)
        if (found != self) return found;
    return nullptr;
}

std::string current_directory() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (!n) return {};
    std::wstring dir(n, L'\0');
    dir.resize(GetCurrentDirectoryW(n, dir.data()));
    return narrow(dir);
}

HICON icon_from_png(const std::string& png, int size) {
    if (png.empty()) return nullptr;
    // Icon resources may hold PNG data; the system decodes it.
    return CreateIconFromResourceEx(reinterpret_cast<PBYTE>(const_cast<char*>(png.data())),
                                    static_cast<DWORD>(png.size()), TRUE, 0x00030000, size, size,
                                    LR_DEFAULTCOLOR);
}

std::wstring menu_text(const std::string& text) {
    // '&' would mark a mnemonic and vanish from the item.
    std::wstring out;
    for (wchar_t c : widen(text)) {
        out += c;
        if (c == L'&') out += L'&';
    }
    return out;
}

}  // namespace

std::filesystem::path executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

// ---------------------------------------------------------------- shell

Win32Shell::Win32Shell()
    : m_main(std::this_thread::get_id()), m_hotkeys(*this), m_autostart([this] {
          if (!m_context.identity.product_name.empty()) return widen(m_context.identity.product_name);
          return m_identifier.empty() ? std::wstring(L"Vorlane") : m_identifier;
      }) {
    // WebView2 and the shell's open operation want a single-threaded apartment.
    m_com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    m_taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Win32Shell::host_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    RegisterClassExW(&wc);
    // A hidden top-level window, never shown: broadcasts reach it.
    m_host = CreateWindowExW(WS_EX_TOOLWINDOW, kHostClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleW(nullptr), this);
    if (m_host) {
        // Run elevated, the window would otherwise never hear from Explorer or
        // from a second start at normal integrity.
        ChangeWindowMessageFilterEx(m_host, m_taskbar_created, MSGFLT_ALLOW, nullptr);
        ChangeWindowMessageFilterEx(m_host, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    }
}

Win32Shell::~Win32Shell() {
    remove_tray_icon();
    (void)m_hotkeys.unregister_all();
    for (auto& window : m_windows) window.reset();
    m_environment.reset();
    if (m_tray_icon_owned && m_tray_icon) DestroyIcon(m_tray_icon);
    if (m_host) DestroyWindow(m_host);
    // The runtime DLL stays loaded: unloading it under live callbacks crashes.
    if (m_com) CoUninitialize();
}

bool Win32Shell::claim_single_instance(const std::string& identifier, const std::vector<std::string>& args,
                                       SecondInstanceHandler handler) {
    m_identifier = widen(identifier);
    m_instance_mutex.reset(CreateMutexW(nullptr, FALSE, mutex_name(m_identifier).c_str()));
    const bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
    if (!m_instance_mutex || !exists) {
        m_second_instance = std::move(handler);
        // The title is what the next start looks for; set only once the
        // mutex is ours.
        if (m_host) SetWindowTextW(m_host, m_identifier.c_str());
        return true;
    }
    m_instance_mutex.reset();

    HostJson message = {{"args", args}, {"cwd", current_directory()}};
    const std::string payload = compact_json(message);
    // The first instance may still be starting: its window appears after
    // its mutex.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (HWND running = find_running_host(m_identifier, m_host)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(running, &pid);
            // It is going to bring its dashboard forward.
            if (pid) AllowSetForegroundWindow(pid);
            COPYDATASTRUCT data{};
            data.dwData = kHandOverTag;
            data.cbData = static_cast<DWORD>(payload.size());
            data.lpData = const_cast<char*>(payload.data());
            DWORD_PTR result = 0;
            SendMessageTimeoutW(running, WM_COPYDATA, reinterpret_cast<WPARAM>(m_host),
                                reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &result);
            break;
        }
        Sleep(100);
    }
    return false;
}

Status Win32Shell::build(const ApplicationContext& context, CommandHandler handler) {
    m_context = context;
    m_command_handler = std::move(handler);
    if (!m_host) return make_error("The shell's window could not be created: " + error_text(GetLastError()));
    if (!m_context.assets) return make_error("The application has no embedded page");

    if (auto environment = create_environment(); !environment) return environment;
    for (const auto& definition : m_context.windows) {
        auto window = std::make_unique<Win32Window>(*this, definition);
        if (auto created = window->create(); !created) return created;
        m_windows.push_back(std::move(window));
    }

    std::size_t pending = m_windows.size();
    std::optional<std::string> failure;
    for (auto& window : m_windows)
        window->attach_webview(m_environment.get(), [&pending, &failure](Status status) {
            if (!status && !failure) failure = status.error();
            --pending;
        });
    if (!pump_until([&] { return pending == 0; }, 60000))
        return make_error("The WebView2 Runtime did not create the windows' webviews in time");
    if (failure) return make_error(*failure);
    return {};
}

Status Win32Shell::create_environment() {
    auto runtime = find_webview2_runtime();
    if (!runtime) return make_error(runtime.error());
    m_webview_module = runtime->module;

    // The profile lives with the user's local data, not beside the
    // executable (often a folder the user cannot write).
    std::wstring data_dir;
    PWSTR local = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) {
        data_dir = std::wstring(local) + L"\\" + widen(m_context.identity.identifier) + L"\\EBWebView";
        CoTaskMemFree(local);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(data_dir), ignored);
    }

    bool done = false;
    HRESULT result = E_FAIL;
    auto completed = [this, &done, &result](HRESULT hr, webview2::Environment* created) -> HRESULT {
        result = hr;
        if (SUCCEEDED(hr) && created) {
            void* environment = nullptr;
            if (SUCCEEDED(created->QueryInterface(webview2::kIidEnvironment, &environment)))
                *m_environment.out() = static_cast<webview2::Environment*>(environment);
        }
        done = true;
        return S_OK;
    };
    const PCWSTR data = data_dir.empty() ? nullptr : data_dir.c_str();
    HRESULT started = with_callback<webview2::EnvironmentCompletedHandler>(
        webview2::kIidEnvironmentCompleted,
        std::function<HRESULT(HRESULT, webview2::Environment*)>(completed),
        [&](webview2::EnvironmentCompletedHandler* handler) {
            return runtime->loader ? runtime->loader(nullptr, data, nullptr, handler)
                                   : runtime->internal(true, 0, data, nullptr, handler);
        });
    if (FAILED(started))
        return make_error("The WebView2 Runtime could not be started: " +
                          error_text(static_cast<DWORD>(started)));
    if (!pump_until([&] { return done; }, 60000))
        return make_error("The WebView2 Runtime did not start in time");
    if (FAILED(result) || !m_environment)
        return make_error("The WebView2 Runtime could not be started: " +
                          error_text(static_cast<DWORD>(result)));
    return {};
}

void Win32Shell::recreate_webviews() {
    if (m_recreating) return;  // each window reports the same loss
    m_recreating = true;
    std::fprintf(stderr, "[Vorlane] The WebView2 browser process ended; starting it again\n");
    post([this] {
        for (auto& window : m_windows) window->detach_webview();
        m_environment.reset();
        auto started = create_environment();
        if (!started) {
            std::fprintf(stderr, "[Vorlane] %s\n", started.error().c_str());
            m_recreating = false;
            return;
        }
        for (auto& window : m_windows)
            window->attach_webview(m_environment.get(), [](Status status) {
                if (!status) std::fprintf(stderr, "[Vorlane] %s\n", status.error().c_str());
            });
        m_recreating = false;
    });
}

bool Win32Shell::pump_until(const std::function<bool()>& done, DWORD timeout_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Not ours to swallow: run()'s loop ends on it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return done();
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

int Win32Shell::run(std::function<Status()> setup) {
    if (!on_main_thread()) return 1;
    post([this, setup = std::move(setup)] {
        if (auto ready = setup(); !ready) {
            std::fprintf(stderr, "%s\n", ready.error().c_str());
            std::fflush(stderr);
            request_exit(1);
        }
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    remove_tray_icon();
    return m_exit_status.load();
}

void Win32Shell::request_exit(int status) {
    m_exit_status = status;
    if (on_main_thread())
        PostQuitMessage(status);
    else
        post([status] { PostQuitMessage(status); });
}

ShellWindow* Win32Shell::window(std::string_view label) {
    for (auto& window : m_windows)
        if (window->label() == label) return window.get();
    return nullptr;
}

void Win32Shell::set_window_event_handler(std::string_view label, WindowEventHandler handler) {
    if (!on_main_thread()) {
        post([this, label = std::string(label), handler = std::move(handler)]() mutable {
            set_window_event_handler(label, std::move(handler));
        });
        return;
    }
    m_window_handlers[std::string(label)] = std::move(handler);
}

bool Win32Shell::window_event(const std::string& label, WindowEventKind kind) {
    auto it = m_window_handlers.find(label);
    if (it == m_window_handlers.end() || !it->second) return false;
    // A copy: the handler may replace itself.
    auto handler = it->second;
    return handler(WindowEvent{kind});
}

void Win32Shell::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_tasks_mutex);
        m_tasks.push_back(std::move(task));
    }
    if (m_host) PostMessageW(m_host, kRunTasks, 0, 0);
}

void Win32Shell::run_posted() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_tasks_mutex);
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks)
        if (task) task();
}

void Win32Shell::emit(const std::string& event, const std::string& payload_json) {
    if (!on_main_thread()) {
        post([this, event, payload_json] { emit(event, payload_json); });
        return;
    }
    const std::string message = win32_page::event_message(event, payload_json);
    for (auto& window : m_windows)
        if (window->has_bridge()) window->post_json(message);
}

void Win32Shell::handle_invocation(Win32Window& window, std::uint64_t id, std::string command,
                                   nlohmann::json args) {
    Win32Window* target = &window;
    // A large answer is cut into pieces here, off the main thread, and the
    // page fetches them one per turn of the loop.
    std::weak_ptr<KeptAnswers> kept_answers = window.kept_answers();
    const std::uint64_t page = window.kept_answers()->page();
    Responder responder([this, target, id, kept_answers, page](bool ok, std::string json_text) {
        std::string answer = win32_page::answer_message(id, ok, json_text);
        json_text = std::string();
        if (answer.size() > kAnswerPieceBytes) {
            auto answers = kept_answers.lock();
            auto kept = answers ? answers->keep(std::move(answer), page) : std::nullopt;
            // Without its page the answer goes nowhere: not worth the handing over.
            answer = kept ? win32_page::pieces_message(id, *kept)
                          : win32_page::answer_message(
                                id, false, nlohmann::json("The page that asked was loaded again").dump());
        }
        post([target, answer = std::move(answer)] { target->post_json(answer); });
    });
    if (!m_command_handler) {
        responder.reject(command_not_found_text(command));
        return;
    }
    Invocation invocation{command, std::move(args), window.label(), std::move(responder)};
    if (!m_command_handler(invocation) && !invocation.responder.answered())
        invocation.responder.reject(command_not_found_text(command));
}

// ---------------------------------------------------------------- tray

Status Win32TrayItem::set_checked(bool checked) {
    if (m_spec.kind != TrayItemKind::Check)
        return make_error("The menu item " + m_spec.id + " has no check mark");
    m_checked = checked;
    return {};
}

std::optional<bool> Win32TrayItem::is_checked() {
    if (m_spec.kind != TrayItemKind::Check) return std::nullopt;
    return m_checked.load();
}

Result<std::shared_ptr<TrayItem>> Win32Shell::create_tray_item(const TrayItemSpec& spec) {
    // The menu is built afresh each time it opens, so an item is only its
    // state: nothing native to create here.
    return std::shared_ptr<TrayItem>(std::make_shared<Win32TrayItem>(spec));
}

HICON Win32Shell::app_icon(bool large) {
    HICON& icon = large ? m_icon_large : m_icon_small;
    if (!icon) {
        const int size = GetSystemMetrics(large ? SM_CXICON : SM_CXSMICON);
        icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDefaultIconId),
                                             IMAGE_ICON, size, size, LR_SHARED));
        if (!icon) icon = icon_from_png(m_context.window_icon_png, size);
    }
    return icon;
}

Status Win32Shell::create_tray(TrayIconSpec spec) {
    if (!on_main_thread()) {
        post([this, spec = std::move(spec)]() mutable { (void)create_tray(std::move(spec)); });
        return {};
    }
    if (!m_host) return make_error("The shell's window could not be created");
    remove_tray_icon();
    if (m_tray_icon_owned && m_tray_icon) DestroyIcon(m_tray_icon);
    m_tray_icon = icon_from_png(spec.icon_png, GetSystemMetrics(SM_CXSMICON));
    m_tray_icon_owned = m_tray_icon != nullptr;
    if (!m_tray_icon) m_tray_icon = app_icon(false);
    m_tray = std::move(spec);
    // Right after a log-in Explorer's notification area may not be there
    // yet; the icon goes in once it is (TaskbarCreated, or the retry timer).
    if (!add_tray_icon()) SetTimer(m_host, kTrayRetryTimer, 1000, nullptr);
    return {};
}

NOTIFYICONDATAW Win32Shell::tray_data() const {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = m_host;
    nid.uID = kTrayIconId;
    if (!m_tray) return nid;
    nid.uFlags = NIF_MESSAGE | NIF_TIP | (m_tray_icon ? NIF_ICON : 0);
    nid.uCallbackMessage = kTrayCallback;
    nid.hIcon = m_tray_icon;
    const std::wstring tip = tray_tip(widen(m_tray->tooltip), std::size(nid.szTip));
    std::copy(tip.begin(), tip.end(), nid.szTip);
    return nid;
}

bool Win32Shell::add_tray_icon() {
    if (!m_tray) return false;
    return m_tray_slot.add(tray_data());
}

void Win32Shell::remove_tray_icon() { m_tray_slot.remove(tray_data()); }

void Win32Shell::on_tray_callback(UINT mouse_message) {
    if (!m_tray) return;
    TrayIconEvent event;
    bool report = true;
    bool menu = false;
    switch (mouse_message) {
        case WM_LBUTTONDOWN:
            event = {TrayIconEvent::Kind::Click, MouseButton::Left, false};
            break;
        case WM_LBUTTONUP:
            event = {TrayIconEvent::Kind::Click, MouseButton::Left, true};
            menu = m_tray->menu_on_left_click;
            break;
        case WM_RBUTTONDOWN:
            event = {TrayIconEvent::Kind::Click, MouseButton::Right, false};
            break;
        case WM_RBUTTONUP:
            event = {TrayIconEvent::Kind::Click, MouseButton::Right, true};
            menu = true;
            break;
        case WM_MBUTTONDOWN:
            event = {TrayIconEvent::Kind::Click, MouseButton::Middle, false};
            break;
        case WM_MBUTTONUP:
            event = {TrayIconEvent::Kind::Click, MouseButton::Middle, true};
            break;
        case WM_LBUTTONDBLCLK:
            event = {TrayIconEvent::Kind::DoubleClick, MouseButton::Left, true};
            break;
        case WM_RBUTTONDBLCLK:
            event = {TrayIconEvent::Kind::DoubleClick, MouseButton::Right, true};
            break;
        case WM_MOUSEMOVE:
            event = {TrayIconEvent::Kind::Move, MouseButton::Left, true};
            break;
        default:
            report = false;
    }
    if (report && m_tray->on_icon) m_tray->on_icon(event);
    if (menu) show_tray_menu();
}

void Win32Shell::show_tray_menu() {
    if (!m_tray || m_tray->menu.empty()) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    UINT command = 1;
    for (const auto& item : m_tray->menu) {
        auto* ours = dynamic_cast<Win32TrayItem*>(item.get());
        if (!ours) {
            ++command;
            continue;
        }
        const auto& spec = ours->spec();
        if (spec.kind == TrayItemKind::Separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            UINT flags = MF_STRING;
            if (spec.kind == TrayItemKind::Check && ours->is_checked().value_or(false)) flags |= MF_CHECKED;
            AppendMenuW(menu, flags, command, menu_text(spec.text).c_str());
        }
        ++command;
    }
    POINT at{};
    GetCursorPos(&at);
    // Without the foreground the menu would not close on a click elsewhere.
    SetForegroundWindow(m_host);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, m_host, nullptr));
    PostMessageW(m_host, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen == 0 || chosen > m_tray->menu.size()) return;
    auto item = m_tray->menu[chosen - 1];
    if (auto* ours = dynamic_cast<Win32TrayItem*>(item.get());
        ours && ours->spec().kind == TrayItemKind::Check)
        (void)ours->set_checked(!ours->is_checked().value_or(false));
    if (m_tray->on_menu) m_tray->on_menu(item->id());
}

// ---------------------------------------------------------------- host window

LRESULT CALLBACK Win32Shell::host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Shell*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || hwnd != self->m_host) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->on_host_message(message, wparam, lparam);
}

LRESULT Win32Shell::on_host_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunTasks) {
        run_posted();
        return 0;
    }
    if (message == kTrayCallback) {
        on_tray_callback(static_cast<UINT>(lparam));
        return 0;
    }
    if (message == m_taskbar_created && m_taskbar_created != 0) {
        // Explorer restarted: its notification area forgot every icon.
        m_tray_slot.forget();
        if (m_tray && !add_tray_icon()) SetTimer(m_host, kTrayRetryTimer, 1000, nullptr);
        return 0;
    }
    switch (message) {
        case WM_TIMER:
            if (wparam == kTrayRetryTimer && add_tray_icon()) KillTimer(m_host, kTrayRetryTimer);
            return 0;
        case WM_HOTKEY:
            m_hotkeys.pressed(static_cast<int>(wparam));
            return 0;
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            if (!data || data->dwData != kHandOverTag || !m_second_instance) return FALSE;
            const std::string text(static_cast<const char*>(data->lpData), data->cbData);
            std::vector<std::string> args;
            std::string cwd;
            auto parsed = nlohmann::json::parse(text, nullptr, false);
            if (parsed.is_object()) {
                if (auto a = parsed.find("args"); a != parsed.end() && a->is_array())
                    for (const auto& arg : *a)
                        if (arg.is_string()) args.push_back(arg.get<std::string>());
                if (auto c = parsed.find("cwd"); c != parsed.end() && c->is_string())
                    cwd = c->get<std::string>();
            }
            // Answered at once so the second process can end; the handler
            // runs from the loop.
            post([this, args = std::move(args), cwd = std::move(cwd)]() mutable {
                if (m_second_instance) m_second_instance(std::move(args), std::move(cwd));
            });
            return TRUE;
        }
        default:
            return DefWindowProcW(m_host, message, wparam, lparam);
    }
}

// ---------------------------------------------------------------- links, resources

Status Win32Shell::open_url(const std::string& url) {
    // COM for the shell's handlers on whichever thread asks.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring target = widen(url);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // No error dialog of the shell's own: the failure goes back to the caller.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    const BOOL ok = ShellExecuteExW(&info);
    const DWORD error = ok ? 0 : GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (!ok) return make_error(error_text(error ? error : ERROR_NO_ASSOCIATION));
    return {};
}

std::optional<std::filesystem::path> Win32Shell::resource_dir() {
    auto exe = executable_path();
    if (exe.empty()) return std::nullopt;
    return exe.parent_path() / "resources";
}

// Left alone (a start at login nobody watches), the message closes by itself
// and the program ends as it would have without it.
constexpr UINT kFatalMessageMs = 300000;

void CALLBACK close_fatal_message(HWND, UINT, UINT_PTR, DWORD) {
    // The message box is this thread's dialog window.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            wchar_t name[16] = {};
            if (GetClassNameW(window, name, 16) && std::wcscmp(name, L"#32770") == 0)
                PostMessageW(window, WM_CLOSE, 0, 0);
            return TRUE;
        },
        0);
}

void Win32Shell::show_fatal_error(const std::string& text) {
    // A -mwindows program has no console: without this nobody sees why it
    // did not start (a missing WebView2 Runtime among the reasons).
    const std::wstring title =
        m_context.identity.product_name.empty() ? L"Vorlane" : widen(m_context.identity.product_name);
    const UINT_PTR timer = SetTimer(nullptr, 0, kFatalMessageMs, close_fatal_message);
    MessageBoxW(nullptr, widen(text).c_str(), title.c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    if (timer) KillTimer(nullptr, timer);
}

}  // namespace vorlane::win32

namespace vorlane {

std::unique_ptr<Shell> make_system_shell() { return std::make_unique<win32::Win32Shell>(); }

}  // namespace vorlane
