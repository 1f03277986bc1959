// The program's three windows: frameless Win32 windows, each hosting one
// WebView2 controller that loads the embedded page.

#include <dwmapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>

#include "core/secret_text.h"
#include "shell/win32/page_protocol.h"
#include "shell/win32/win32_shell.h"

namespace vorlane::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"VorlaneWindow";
constexpr wchar_t kShadowWindowClass[] = L"VorlaneWindowShadow";
constexpr int kMoveFocusProgrammatic = 0;

void register_window_classes(WNDPROC proc) {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
    // A frameless window gets no shadow from the system unless its class asks.
    wc.style = CS_DROPSHADOW;
    wc.lpszClassName = kShadowWindowClass;
    RegisterClassExW(&wc);
}

UINT window_dpi(HWND hwnd) {
    const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
    return dpi ? dpi : 96;
}

int scaled(std::int32_t logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

// Focus-stealing prevention refuses SetForegroundWindow to a process that did
// not get the last input; joining the foreground thread's input lets it.
void bring_to_foreground(HWND hwnd) {
    if (SetForegroundWindow(hwnd)) return;
    HWND foreground = GetForegroundWindow();
    const DWORD theirs = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD ours = GetCurrentThreadId();
    if (theirs && theirs != ours && AttachThreadInput(ours, theirs, TRUE)) {
        BringWindowToTop(hwnd);
        SetForegroundWindow(hwnd);
        AttachThreadInput(ours, theirs, FALSE);
    }
}

std::string wide_result(HRESULT hr) { return error_text(static_cast<DWORD>(hr)); }

}  // namespace

int primary_button_vk(bool swapped) { return swapped ? VK_RBUTTON : VK_LBUTTON; }

Win32Window::Win32Window(Win32Shell& shell, WindowDefinition definition)
    : m_shell(shell), m_definition(std::move(definition)) {
    const auto& labels = m_shell.context().bridge_labels;
    m_bridge = std::find(labels.begin(), labels.end(), m_definition.label) != labels.end();
}

Win32Window::~Win32Window() {
    if (m_controller) m_controller->Close();
    m_webview.reset();
    m_controller.reset();
    if (m_hwnd) {
        // No more messages to an object being destroyed.
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
}

Status Win32Window::create() {
    register_window_classes(&Win32Window::window_proc);
    DWORD style = WS_CLIPCHILDREN;
    if (m_definition.decorations) {
        style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        if (m_definition.resizable) style |= WS_THICKFRAME;
    } else {
        // No frame and no title bar; the system menu keeps Alt+F4 and the
        // taskbar's minimize and restore working.
        style |= WS_POPUP | WS_SYSMENU;
    }
    if (m_definition.minimizable) style |= WS_MINIMIZEBOX;
    if (m_definition.maximizable && m_definition.resizable) style |= WS_MAXIMIZEBOX;

    DWORD ex_style = 0;
    if (m_definition.always_on_top) ex_style |= WS_EX_TOPMOST;
    // Tool windows stay out of the taskbar and Alt+Tab.
    if (m_definition.skip_taskbar) ex_style |= WS_EX_TOOLWINDOW;
    // The pill is clicked without the application the text came from losing
    // the focus.
    if (!m_definition.focusable || m_definition.label == kPillLabel)
        ex_style |= WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;

    const wchar_t* window_class = m_definition.shadow ? kShadowWindowClass : kWindowClass;
    m_hwnd = CreateWindowExW(ex_style, window_class, widen(m_definition.title).c_str(), style, 0, 0, 0, 0,
                             nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!m_hwnd)
        return make_error("The window " + m_definition.label +
                          " could not be created: " + error_text(GetLastError()));
    m_handle = static_cast<NativeWindow>(reinterpret_cast<std::intptr_t>(m_hwnd));

    if (m_definition.transparent) {
        // The compositor takes the window's alpha: the page's own shapes
        // show, the rest of the window is clear.
        DWM_BLURBEHIND blur{};
        blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
        blur.fEnable = TRUE;
        blur.hRgnBlur = CreateRectRgn(0, 0, -1, -1);
        DwmEnableBlurBehindWindow(m_hwnd, &blur);
        if (blur.hRgnBlur) DeleteObject(blur.hRgnBlur);
    }
    if (HICON big = m_shell.app_icon(true))
        SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (HICON small = m_shell.app_icon(false))
        SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

    const UINT dpi = window_dpi(m_hwnd);
    RECT rect{0, 0, scaled(m_definition.width, dpi), scaled(m_definition.height, dpi)};
    if (m_definition.decorations) AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int x = 0;
    int y = 0;
    if (m_definition.center) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTOPRIMARY), &info)) {
            const RECT& work = info.rcWork;
            x = work.left + (work.right - work.left - width) / 2;
            y = work.top + (work.bottom - work.top - height) / 2;
        }
    }
    SetWindowPos(m_hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_definition.visible) show(m_definition.focused);
    return {};
}

void Win32Window::attach_webview(webview2::Environment* environment, std::function<void(Status)> done) {
    auto finished = std::make_shared<std::function<void(Status)>>(std::move(done));
    auto completed = [this, finished](HRESULT hr, webview2::Controller* controller) -> HRESULT {
        Status status;
        if (FAILED(hr) || !controller) {
            status = make_error("The webview of the window " + m_definition.label +
                                " could not be created: " + wide_result(hr));
        } else {
            m_controller = ComPtr<webview2::Controller>::retain(controller);
            status = configure_webview(m_shell.environment());
        }
        (*finished)(std::move(status));
        return S_OK;
    };
    const HRESULT hr = with_callback<webview2::ControllerCompletedHandler>(
        webview2::kIidControllerCompleted, std::function<HRESULT(HRESULT, webview2::Controller*)>(completed),
        [&](webview2::ControllerCompletedHandler* handler) {
            return environment->CreateCoreWebView2Controller(m_hwnd, handler);
        });
    if (FAILED(hr))
        (*finished)(make_error("The webview of the window " + m_definition.label +
                               " could not be created: " + wide_result(hr)));
}

Status Win32Window::configure_webview(webview2::Environment* environment) {
    if (FAILED(m_controller->get_CoreWebView2(m_webview.out())) || !m_webview)
        return make_error("The webview of the window " + m_definition.label + " has no browser");

    if (m_definition.transparent) {
        void* second = nullptr;
        if (SUCCEEDED(m_controller->QueryInterface(webview2::kIidController2, &second)) && second) {
            auto* controller2 = static_cast<webview2::Controller2*>(second);
            // Alpha 0 lets the page's transparent body show the desktop.
            controller2->put_DefaultBackgroundColor(webview2::Color{0, 0, 0, 0});
            controller2->Release();
        }
    }

    ComPtr<webview2::Settings> settings;
    if (SUCCEEDED(m_webview->get_Settings(settings.out())) && settings) {
        settings->put_IsScriptEnabled(TRUE);
        settings->put_IsWebMessageEnabled(m_bridge ? TRUE : FALSE);
        settings->put_AreHostObjectsAllowed(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
        settings->put_AreDefaultScriptDialogsEnabled(TRUE);
#ifdef NDEBUG
        settings->put_AreDevToolsEnabled(FALSE);
#endif
    }

    webview2::Token token{};
    // Nothing but our own origin is ever shown, in the page or in a frame.
    std::function<HRESULT(webview2::WebView*, webview2::NavigationStartingEventArgs*)> refuse_foreign =
        [](webview2::WebView*, webview2::NavigationStartingEventArgs* args) -> HRESULT {
        CoString uri;
        if (FAILED(args->get_Uri(uri.out())) || !win32_page::is_page_uri(uri.utf8())) args->put_Cancel(TRUE);
        return S_OK;
    };
    // A page loaded again will never fetch what its predecessor left.
    std::function<HRESULT(webview2::WebView*, webview2::NavigationStartingEventArgs*)> page_starts =
        [this, refuse_foreign](webview2::WebView* view,
                               webview2::NavigationStartingEventArgs* args) -> HRESULT {
        m_kept->clear();
        return refuse_foreign(view, args);
    };
    with_callback<webview2::NavigationStartingHandler>(
        webview2::kIidNavigationStarting, page_starts,
        [&](webview2::NavigationStartingHandler* h) { return m_webview->add_NavigationStarting(h, &token); });
    with_callback<webview2::NavigationStartingHandler>(
        webview2::kIidNavigationStarting, refuse_foreign, [&](webview2::NavigationStartingHandler* h) {
            return m_webview->add_FrameNavigationStarting(h, &token);
        });
    // Handled with no new window given: the window is not opened.
    with_callback<webview2::NewWindowRequestedHandler>(
        webview2::kIidNewWindowRequested,
        std::function<HRESULT(webview2::WebView*, webview2::NewWindowRequestedEventArgs*)>(
            [](webview2::WebView*, webview2::NewWindowRequestedEventArgs* args) -> HRESULT {
                args->put_Handled(TRUE);
                return S_OK;
            }),
        [&](webview2::NewWindowRequestedHandler* h) { return m_webview->add_NewWindowRequested(h, &token); });
    // A page whose process ended would stay blank for the life of the program.
    with_callback<webview2::ProcessFailedHandler>(
        webview2::kIidProcessFailed,
        std::function<HRESULT(webview2::WebView*, webview2::ProcessFailedEventArgs*)>(
            [this](webview2::WebView*, webview2::ProcessFailedEventArgs* args) -> HRESULT {
                int kind = -1;
                if (args) args->get_ProcessFailedKind(&kind);
                on_process_failed(kind);
                return S_OK;
            }),
        [&](webview2::ProcessFailedHandler* h) { return m_webview->add_ProcessFailed(h, &token); });

    const std::wstring filter = widen(std::string(win32_page::kOrigin)) + L"/*";
    HRESULT hr = m_webview->AddWebResourceRequestedFilter(filter.c_str(), webview2::kResourceContextAll);
    if (FAILED(hr))
        return make_error("The page of the window " + m_definition.label +
                          " cannot be served: " + wide_result(hr));
    hr = with_callback<webview2::WebResourceRequestedHandler>(
        webview2::kIidWebResourceRequested,
        std::function<HRESULT(webview2::WebView*, webview2::WebResourceRequestedEventArgs*)>(
            [this](webview2::WebView*, webview2::WebResourceRequestedEventArgs* args) -> HRESULT {
                ComPtr<webview2::WebResourceRequest> request;
                if (FAILED(args->get_Request(request.out())) || !request) return S_OK;
                CoString uri;
                CoString method;
                request->get_Uri(uri.out());
                request->get_Method(method.out());
                const auto& context = m_shell.context();
                const auto response =
                    win32_page::serve_page_request(*context.assets, context.entry, method.utf8(), uri.utf8());
                ComPtr<IStream> stream;
                *stream.out() = SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                                  static_cast<UINT>(response.body.size()));
                ComPtr<webview2::WebResourceResponse> answer;
                if (auto* env = m_shell.environment();
                    env && SUCCEEDED(env->CreateWebResourceResponse(
                               stream.get(), response.status, widen(response.reason).c_str(),
                               widen(response.headers()).c_str(), answer.out())))
                    args->put_Response(answer.get());
                return S_OK;
            }),
        [&](webview2::WebResourceRequestedHandler* h) {
            return m_webview->add_WebResourceRequested(h, &token);
        });
    if (FAILED(hr))
        return make_error("The page of the window " + m_definition.label +
                          " cannot be served: " + wide_result(hr));
    (void)environment;

    if (m_bridge) {
        with_callback<webview2::WebMessageReceivedHandler>(
            webview2::kIidWebMessageReceived,
            std::function<HRESULT(webview2::WebView*, webview2::WebMessageReceivedEventArgs*)>(
                [this](webview2::WebView*, webview2::WebMessageReceivedEventArgs* args) -> HRESULT {
                    on_web_message(args);
                    return S_OK;
                }),
            [&](webview2::WebMessageReceivedHandler* h) {
                return m_webview->add_WebMessageReceived(h, &token);
            });
    }

    fit_webview();
    sync_webview_visibility();
    const std::wstring entry = widen(std::string(win32_page::kOrigin) + "/" + m_shell.context().entry);
    if (!m_bridge) {
        m_webview->Navigate(entry.c_str());
        return {};
    }
    // The page loads only once the bridge script is in place, so its first
    // script already finds window.vorlane.
    auto webview = m_webview;
    hr = with_callback<webview2::AddScriptCompletedHandler>(
        webview2::kIidAddScriptCompleted,
        std::function<HRESULT(HRESULT, LPCWSTR)>([webview, entry](HRESULT, LPCWSTR) -> HRESULT {
            webview->Navigate(entry.c_str());
            return S_OK;
        }),
        [&](webview2::AddScriptCompletedHandler* h) {
            return m_webview->AddScriptToExecuteOnDocumentCreated(
                widen(win32_page::bridge_script(m_definition.label)).c_str(), h);
        });
    if (FAILED(hr))
        return make_error("The bridge of the window " + m_definition.label +
                          " could not be installed: " + wide_result(hr));
    return {};
}

ProcessFailureAction process_failure_action(int kind) {
    switch (kind) {
        case webview2::kBrowserProcessExited:
            return ProcessFailureAction::RecreateWebviews;
        case webview2::kRenderProcessExited:
        case webview2::kRenderProcessUnresponsive:
            return ProcessFailureAction::Reload;
        default:
            // Helper processes (GPU, utility) are restarted by the runtime itself.
            return ProcessFailureAction::None;
    }
}

void Win32Window::on_process_failed(int kind) {
    switch (process_failure_action(kind)) {
        case ProcessFailureAction::Reload:
            std::fprintf(stderr, "[Vorlane] The page of the window %s stopped (%d); reloading it\n",
                         m_definition.label.c_str(), kind);
            if (m_webview) m_webview->Reload();
            return;
        case ProcessFailureAction::RecreateWebviews:
            // Every webview of the environment went with its browser process.
            m_shell.recreate_webviews();
            return;
        case ProcessFailureAction::None:
            return;
    }
}

void Win32Window::detach_webview() {
    if (m_controller) m_controller->Close();
    m_webview.reset();
    m_controller.reset();
}

void Win32Window::sync_webview_visibility() {
    // A hidden window's page is not drawn and uses no CPU.
    if (m_controller) m_controller->put_IsVisible(m_hwnd && IsWindowVisible(m_hwnd) && !IsIconic(m_hwnd));
}

void Win32Window::on_web_message(webview2::WebMessageReceivedEventArgs* args) {
    CoString source;
    CoString json;
    if (FAILED(args->get_Source(source.out())) || FAILED(args->get_WebMessageAsJson(json.out()))) return;
    std::string text = json.utf8();
    json.wipe();
    auto message = win32_page::read_page_message(source.utf8(), text);
    wipe_text(text);
    if (!message) return;
    const std::uint64_t id = message->id;
    if (message->error) {
        post_json(win32_page::answer_message(id, false, nlohmann::json(*message->error).dump()));
        return;
    }
    if (message->piece) {
        auto piece = m_kept->take_piece(message->piece->answer, message->piece->index);
        post_json(piece ? win32_page::answer_message(id, true, *piece)
                        : win32_page::answer_message(id, false,
                                                     nlohmann::json("The answer is no longer there").dump()));
        return;
    }
    if (message->operation) {
        // Out of the webview's callback: a drag runs a modal loop.
        const auto operation = *message->operation;
        m_shell.post([this, operation] {
            switch (operation) {
                case win32_page::WindowOperation::Minimize:
                    minimize();
                    break;
                case win32_page::WindowOperation::Hide:
                    hide();
                    break;
                case win32_page::WindowOperation::StartDragging:
                    start_dragging();
                    break;
            }
        });
        post_json(win32_page::answer_message(id, true, "null"));
        return;
    }
    m_shell.handle_invocation(*this, id, std::move(message->command), std::move(message->args));
}

void Win32Window::post_json(const std::string& json) {
    if (m_webview) m_webview->PostWebMessageAsJson(widen(json).c_str());
}

void Win32Window::fit_webview() {
    if (!m_controller) return;
    RECT client{};
    GetClientRect(m_hwnd, &client);
    m_controller->put_Bounds(client);
}

void Win32Window::focus_webview() {
    if (m_controller) m_controller->MoveFocus(kMoveFocusProgrammatic);
}

// ---------------------------------------------------------------- operations

bool Win32Window::is_visible() {
    // Reads the window's style bits; no message, so any thread may ask.
    HWND hwnd = reinterpret_cast<HWND>(static_cast<std::intptr_t>(m_handle.load()));
    return hwnd && IsWindowVisible(hwnd) && !IsIconic(hwnd);
}

void Win32Window::show(bool focus) {
    if (!m_shell.on_main_thread()) {
        m_shell.post([this, focus] { show(focus); });
        return;
    }
    if (!m_hwnd) return;
    RECT rect{};
    GetWindowRect(m_hwnd, &rect);
    HWND order = m_definition.always_on_top ? HWND_TOPMOST : HWND_TOP;
    if (!focus) {
        // Top-most and shown without activation (flags 0x51), then shown
        // without activation: the focused application keeps the keys.
        SetWindowPos(m_hwnd, order, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
        sync_webview_visibility();
        return;
    }
    SetWindowPos(m_hwnd, order, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ShowWindow(m_hwnd, SW_SHOW);
    sync_webview_visibility();
    bring_to_foreground(m_hwnd);
    focus_webview();
}

void Win32Window::hide() {
    if (!m_shell.on_main_thread()) {
        m_shell.post([this] { hide(); });
        return;
    }
    if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
    sync_webview_visibility();
}

void Win32Window::set_focus() {
    if (!m_shell.on_main_thread()) {
        m_shell.post([this] { set_focus(); });
        return;
    }
    if (!m_hwnd) return;
    bring_to_foreground(m_hwnd);
    focus_webview();
}

void Win32Window::unminimize() {
    if (!m_shell.on_main_thread()) {
        m_shell.post([this] { unminimize(); });
        return;
    }
    if (m_hwnd && IsIconic(m_hwnd)) ShowWindow(m_hwnd, SW_RESTORE);
}

void Win32Window::minimize() {
    if (!m_shell.on_main_thread()) {
        m_shell.post([this] { minimize(); });
        return;
    }
    if (m_hwnd) ShowWindow(m_hwnd, SW_MINIMIZE);
}

void Win32Window::move_to(std::int32_t x, std::int32_t y) {
    if (!m_shell.on_main_thread()) {
        m_shell.post([this, x, y] { move_to(x, y); });
        return;
    }
    if (!m_hwnd) return;
    // Moved onto a monitor of another DPI, the window is resized inside this
    // call (WM_DPICHANGED); it keeps the corner it was placed at.
    m_moving_to = POINT{x, y};
    SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_moving_to.reset();
}

void Win32Window::set_inner_size(std::int32_t width, std::int32_t height) {
    if (!m_shell.on_main_thread()) {
        m_shell.post([this, width, height] { set_inner_size(width, height); });
        return;
    }
    if (!m_hwnd) return;
    const UINT dpi = window_dpi(m_hwnd);
    RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
    if (m_definition.decorations)
        AdjustWindowRectExForDpi(&rect, static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_STYLE)), FALSE,
                                 static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE)), dpi);
    SetWindowPos(m_hwnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::start_dragging() {
    if (!m_shell.on_main_thread()) {
        m_shell.post([this] { start_dragging(); });
        return;
    }
    if (!m_hwnd || !(GetAsyncKeyState(primary_button_vk(GetSystemMetrics(SM_SWAPBUTTON) != 0)) & 0x8000))
        return;
    // The system's own move loop, as if the title bar had been pressed where
    // the pointer is. Posted: the loop runs from the message queue, not
    // inside the task that asked for it.
    POINT at{};
    GetCursorPos(&at);
    ReleaseCapture();
    PostMessageW(m_hwnd, WM_NCLBUTTONDOWN, HTCAPTION,
                 MAKELPARAM(static_cast<SHORT>(at.x), static_cast<SHORT>(at.y)));
}

// ---------------------------------------------------------------- messages

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        reinterpret_cast<Win32Window*>(create->lpCreateParams)->m_hwnd = hwnd;
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->on_message(message, wparam, lparam);
}

LRESULT Win32Window::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wparam) == WA_INACTIVE) {
                m_shell.window_event(m_definition.label, WindowEventKind::FocusLost);
            } else {
                focus_webview();
                m_shell.window_event(m_definition.label, WindowEventKind::FocusGained);
            }
            return 0;
        case WM_MOUSEACTIVATE:
            if (GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) return MA_NOACTIVATE;
            break;
        case WM_CLOSE:
            // Windows are never destroyed while the program runs.
            if (!m_shell.window_event(m_definition.label, WindowEventKind::CloseRequested))
                ShowWindow(m_hwnd, SW_HIDE);
            return 0;
        case WM_SIZE:
            fit_webview();
            // Minimized and restored from the taskbar too, not only through show and hide.
            sync_webview_visibility();
            return 0;
        case WM_MOVE:
            if (m_controller) m_controller->NotifyParentWindowPositionChanged();
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            const POINT corner = m_moving_to.value_or(POINT{suggested->left, suggested->top});
            SetWindowPos(m_hwnd, nullptr, corner.x, corner.y, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_ERASEBKGND:
            if (m_definition.transparent) {
                // Black is alpha 0 for the compositor: clear until the page draws.
                RECT client{};
                GetClientRect(m_hwnd, &client);
                FillRect(reinterpret_cast<HDC>(wparam), &client,
                         static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                return 1;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(m_hwnd, message, wparam, lparam);
}

}  // namespace vorlane::win32
