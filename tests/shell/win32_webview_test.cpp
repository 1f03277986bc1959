// The Windows shell's windows and their WebView2 wiring, against a stand-in
// WebView2Loader.dll beside this test (wine has no WebView2 runtime): the
// three windows and their styles, the page served under one origin, foreign
// navigation and new windows refused, and the bridge from page message to
// command answer and event.

#include <gtest/gtest.h>

#include "fake_webview2/fake_webview2.h"
#include "shell/shell.h"

namespace vorlane {
namespace {

constexpr char kIndexBrotli[] =
    "\x1b\x39\x00\x00\x1c\x89\x71\x2c\xca\x56\x15\xf2\xa5\x9c\xd5\x4b\xbf\xf1\xb8\xd1\xcd\xb0\x32\x36\x98\xc8"
    "\x81"
    "\x53\x8b\x30\x91\xd3\x61\x63\x0c\x1c\x57\xbc\xdd\x9e\x90\x77\xb6\x0a\x27\x16\xfe\x7c\x01";
constexpr char kIndex[] = "<!doctype html><title>Vorlane</title><div id=\"root\"></div>";
const EmbeddedAsset kAssets[] = {{"/index.html", "text/html", {kIndexBrotli, sizeof(kIndexBrotli) - 1}, 58}};
const AssetTable kTable{kAssets};

void pump(int ms = 100) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount() < end);
}

ApplicationContext context() {
    ApplicationContext c;
    c.identity = {"Vorlane", "3.8.3", "test.vorlane.webview", "vorlane", "test"};
    c.windows = {
        {.label = "pill",
         .title = "Vorlane Pill",
         .width = 44,
         .height = 44,
         .focused = false,
         .transparent = true,
         .always_on_top = true,
         .skip_taskbar = true},
        {.label = "popover",
         .title = "Vorlane Lookup",
         .width = 376,
         .height = 420,
         .focused = true,
         .transparent = true,
         .always_on_top = true,
         .skip_taskbar = true},
        {.label = "dashboard",
         .title = "Vorlane",
         .width = 920,
         .height = 620,
         .center = true,
         .visible = true,
         .focused = true,
         .maximizable = false,
         .shadow = true},
    };
    c.assets = &kTable;
    c.bridge_labels = {"pill", "popover", "dashboard"};
    return c;
}

class Win32WebViewTest : public testing::Test {
protected:
    void SetUp() override {
        shell = make_system_shell();
        ASSERT_TRUE(shell->claim_single_instance("test.vorlane.webview", {}, [](auto, auto) {}));
        auto built = shell->build(context(), [this](Invocation& call) {
            calls.push_back(call.label + " " + call.command + " " + call.args.dump());
            if (call.command == "get_settings") {
                call.responder.resolve(nlohmann::ordered_json{{"theme", "dark"}});
                return true;
            }
            if (call.command == "later") {
                // Answered from another thread, as the asynchronous commands are.
                std::thread([r = std::move(call.responder)]() mutable {
                    r.reject("Model did not return valid JSON.");
                }).detach();
                return true;
            }
            return false;
        });
        ASSERT_TRUE(built) << built.error();
        auto get = reinterpret_cast<fake_webview2::GetState>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"WebView2Loader.dll"), "fake_webview2_state")));
        ASSERT_NE(get, nullptr);
        state = get();
        // The loader stays loaded from one test to the next: three more each time.
        ASSERT_EQ(state->controllers.size(), before + 3);
        before = state->controllers.size();
    }
    fake_webview2::Controller& controller(int i) {
        return *state->controllers[state->controllers.size() - 3 + i];
    }
    fake_webview2::WebView& view(int i) { return *controller(i).webview; }
    HWND hwnd(const char* label) {
        return reinterpret_cast<HWND>(static_cast<std::intptr_t>(shell->window(label)->native_handle()));
    }

    static inline std::size_t before = 0;
    std::unique_ptr<Shell> shell;
    fake_webview2::State* state = nullptr;
    std::vector<std::string> calls;
};

TEST_F(Win32WebViewTest, ThreeFramelessWindowsWithTheirStylesEachWithItsWebview) {
    const char* labels[] = {"pill", "popover", "dashboard"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(labels[i]);
        HWND window = hwnd(labels[i]);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(view(i).parent, window);
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_FALSE(style & WS_CAPTION);
        EXPECT_FALSE(style & WS_THICKFRAME);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(controller(i).bounds.right, client.right);
        EXPECT_EQ(controller(i).bounds.bottom, client.bottom);
        EXPECT_EQ(view(i).settings->host_objects, FALSE);
        EXPECT_EQ(view(i).settings->zoom, FALSE);
    }
    const LONG_PTR pill = GetWindowLongPtrW(hwnd("pill"), GWL_EXSTYLE);
    EXPECT_EQ(pill & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    const LONG_PTR popover = GetWindowLongPtrW(hwnd("popover"), GWL_EXSTYLE);
    EXPECT_EQ(popover & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_FALSE(popover & WS_EX_NOACTIVATE);
    const LONG_PTR dashboard = GetWindowLongPtrW(hwnd("dashboard"), GWL_EXSTYLE);
    EXPECT_FALSE(dashboard & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE));
    EXPECT_TRUE(GetClassLongPtrW(hwnd("dashboard"), GCL_STYLE) & CS_DROPSHADOW);

    // Transparent windows clear their webview's background; the dashboard keeps it.
    EXPECT_TRUE(controller(0).background_set);
    EXPECT_EQ(controller(0).background.A, 0);
    EXPECT_EQ(controller(1).background.A, 0);
    EXPECT_FALSE(controller(2).background_set);

    // Only the dashboard is shown at start, centred in the work area.
    EXPECT_FALSE(shell->window("pill")->is_visible());
    EXPECT_FALSE(shell->window("popover")->is_visible());
    EXPECT_TRUE(shell->window("dashboard")->is_visible());
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT rect{};
    GetWindowRect(hwnd("dashboard"), &rect);
    EXPECT_EQ(rect.right - rect.left, 920);
    EXPECT_EQ(rect.bottom - rect.top, 620);
    EXPECT_LE(std::abs((rect.left - work.left) - (work.right - rect.right)), 1);
    EXPECT_NE(state->user_data_folder.find(L"test.vorlane.webview"), std::wstring::npos);
}

TEST_F(Win32WebViewTest, ThePillShowsTopMostWithoutTakingTheFocusAndThePopoverTakesIt) {
    auto* pill = shell->window("pill");
    auto* popover = shell->window("popover");
    popover->show(true);
    pump();
    EXPECT_TRUE(popover->is_visible());
    EXPECT_EQ(GetForegroundWindow(), hwnd("popover"));
    pill->move_to(300, 200);
    pill->show(false);
    pump();
    EXPECT_TRUE(pill->is_visible());
    EXPECT_EQ(GetForegroundWindow(), hwnd("popover"));
    RECT rect{};
    GetWindowRect(hwnd("pill"), &rect);
    EXPECT_EQ(rect.left, 300);
    EXPECT_EQ(rect.top, 200);
    popover->set_inner_size(376, 250);
    pill->hide();
    pump();
    EXPECT_FALSE(pill->is_visible());
    GetWindowRect(hwnd("popover"), &rect);
    EXPECT_EQ(rect.bottom - rect.top, 250);
}

TEST_F(Win32WebViewTest, ThePageComesFromTheAssetsUnderOneOriginAfterTheBridgeIsInPlace) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(view(i).scripts.size(), 1u);
        EXPECT_EQ(view(i).navigations, std::vector<std::string>{"https://vorlane.localhost/index.html"});
        EXPECT_EQ(view(i).filters, std::vector<std::string>{"https://vorlane.localhost/*"});
    }
    EXPECT_NE(view(1).scripts[0].find("label: \"popover\""), std::string::npos);

    auto* args = new fake_webview2::ResourceRequestedArgs;
    args->request->uri = "https://vorlane.localhost/index.html";
    args->request->method = "GET";
    view(2).resource_requested->Invoke(&view(2), args);
    ASSERT_NE(args->response, nullptr);
    EXPECT_EQ(args->response->status, 200);
    EXPECT_EQ(args->response->body, kIndex);
    EXPECT_NE(args->response->headers.find("Content-Security-Policy: default-src 'self'"), std::string::npos);
    args->request->uri = "https://vorlane.localhost/secret.txt";
    view(2).resource_requested->Invoke(&view(2), args);
    EXPECT_EQ(args->response->status, 404);
    args->Release();
}

TEST_F(Win32WebViewTest, NavigationElsewhereAndNewWindowsAreRefused) {
    struct Case {
        const char* uri;
        bool cancelled;
    };
    const Case cases[] = {
        {"https://vorlane.localhost/index.html", false},
        {"https://example.com/", true},
        {"https://vorlane.localhost.example.com/", true},
        {"file:///C:/windows/win.ini", true},
    };
    for (const auto& c : cases) {
        for (auto* handler : {view(0).navigation_starting, view(0).frame_navigation_starting}) {
            auto* args = new fake_webview2::NavigationArgs;
            args->uri = c.uri;
            handler->Invoke(&view(0), args);
            EXPECT_EQ(args->cancel != FALSE, c.cancelled) << c.uri;
            args->Release();
        }
    }
    auto* args = new fake_webview2::NewWindowArgs;
    args->uri = "https://example.com/";
    view(2).new_window->Invoke(&view(2), args);
    EXPECT_TRUE(args->handled);
    args->Release();
}

TEST_F(Win32WebViewTest, BridgeCallsReachTheCommandHandlerAndTheirAnswersTheCallingPage) {
    auto send = [&](int i, const std::string& source, const std::string& json) {
        auto* args = new fake_webview2::MessageArgs;
        args->source = source;
        args->json = json;
        view(i).message_received->Invoke(&view(i), args);
        args->Release();
    };
    const std::string page = "https://vorlane.localhost/index.html";
    send(1, page, R"({"id":1,"command":"get_settings","args":{"x":1}})");
    send(1, page, R"({"id":2,"command":"no_such_command"})");
    send(1, "https://example.com/", R"({"id":3,"command":"get_settings"})");
    send(2, page, R"({"id":4,"command":"later"})");
    send(2, page, R"({"id":5,"window":"minimize"})");
    for (int i = 0; i < 20 && view(2).posted.size() < 2; ++i) pump(50);

    EXPECT_EQ(calls, (std::vector<std::string>{R"(popover get_settings {"x":1})",
                                               "popover no_such_command {}", "dashboard later {}"}));
    EXPECT_EQ(view(1).posted, (std::vector<std::string>{
                                  R"({"id":1,"ok":true,"value":{"theme":"dark"}})",
                                  R"({"id":2,"ok":false,"error":"Command no_such_command not found"})"}));
    ASSERT_EQ(view(2).posted.size(), 2u);
    EXPECT_EQ(view(2).posted[0], R"({"id":5,"ok":true,"value":null})");
    EXPECT_EQ(view(2).posted[1], R"({"id":4,"ok":false,"error":"Model did not return valid JSON."})");
    EXPECT_TRUE(IsIconic(hwnd("dashboard")));
    shell->window("dashboard")->unminimize();
    pump();
    EXPECT_FALSE(IsIconic(hwnd("dashboard")));

    // Events go to every page, also when emitted off the main thread.
    std::thread([&] { shell->events().emit("settings-updated", R"({"theme":"light"})"); }).join();
    pump();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view(i).posted.back(), R"({"event":"settings-updated","payload":{"theme":"light"}})");
}

TEST_F(Win32WebViewTest, CloseRequestsGoToTheHandlerAndAHandledOneKeepsTheWindow) {
    std::vector<WindowEventKind> events;
    bool keep = true;
    shell->set_window_event_handler("dashboard", [&](const WindowEvent& event) {
        events.push_back(event.kind);
        return event.kind == WindowEventKind::CloseRequested && keep;
    });
    SendMessageW(hwnd("dashboard"), WM_CLOSE, 0, 0);
    EXPECT_TRUE(shell->window("dashboard")->is_visible());
    keep = false;
    SendMessageW(hwnd("dashboard"), WM_CLOSE, 0, 0);
    EXPECT_FALSE(shell->window("dashboard")->is_visible());
    EXPECT_TRUE(IsWindow(hwnd("dashboard")));
    EXPECT_EQ(std::count(events.begin(), events.end(), WindowEventKind::CloseRequested), 2);
}

TEST_F(Win32WebViewTest, HiddenWindowsKeepTheirWebviewsHidden) {
    // Only the dashboard is shown at start.
    EXPECT_EQ(controller(0).visibility.back(), FALSE);
    EXPECT_EQ(controller(1).visibility.back(), FALSE);
    EXPECT_EQ(controller(2).visibility.back(), TRUE);
    auto* pill = shell->window("pill");
    pill->show(false);
    pump();
    EXPECT_EQ(controller(0).visibility.back(), TRUE);
    pill->hide();
    pump();
    EXPECT_EQ(controller(0).visibility.back(), FALSE);
    shell->window("dashboard")->minimize();
    pump();
    EXPECT_EQ(controller(2).visibility.back(), FALSE) << "minimized";
    shell->window("dashboard")->unminimize();
    pump();
    EXPECT_EQ(controller(2).visibility.back(), TRUE);
}

TEST_F(Win32WebViewTest, AFailedRendererIsReloadedAndALostBrowserRecreatesEveryWebview) {
    auto fail = [&](int i, int kind) {
        ASSERT_NE(view(i).process_failed, nullptr);
        auto* args = new fake_webview2::ProcessFailedArgs;
        args->kind = kind;
        view(i).process_failed->Invoke(&view(i), args);
        args->Release();
    };
    fail(1, 1);  // the renderer exited
    fail(2, 2);  // the renderer hangs
    fail(0, 6);  // the GPU process: the runtime starts it again itself
    EXPECT_EQ(view(0).reloads, 0);
    EXPECT_EQ(view(1).reloads, 1);
    EXPECT_EQ(view(2).reloads, 1);

    fake_webview2::Controller* old[3] = {&controller(0), &controller(1), &controller(2)};
    // The browser process serves every window: each reports it, one restart.
    for (int i = 0; i < 3; ++i) fail(i, 0);
    pump();
    ASSERT_EQ(state->controllers.size(), before + 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(old[i]->closed);
        EXPECT_NE(&controller(i), old[i]);
        EXPECT_EQ(controller(i).webview->parent, hwnd(i == 0 ? "pill" : i == 1 ? "popover" : "dashboard"));
        EXPECT_EQ(view(i).navigations, std::vector<std::string>{"https://vorlane.localhost/index.html"});
        EXPECT_NE(view(i).message_received, nullptr) << "the bridge again";
    }
    before = state->controllers.size();
}

}  // namespace
}  // namespace vorlane
