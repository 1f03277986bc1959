// The Windows shell's services against the real system under wine: the tray
// icon, hot keys, the Run key, the main-thread queue, the single-instance
// hand-over between two processes, and a start without the WebView2 runtime.

#include <gtest/gtest.h>

// clang-format off
#include "platform/win32/win32_include.h"
#include <shellapi.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/icon_png.h"
#include "shell/shell.h"
#include "shell/win32/tray_icon.h"
#include "shell/win32/win32_shell.h"

namespace vorlane {
namespace {

constexpr wchar_t kHostClass[] = L"VorlaneShellHost";

// Lets the calling (main) thread handle what reached it.
void pump(int ms = 200) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    } while (std::chrono::steady_clock::now() < end);
}

HWND host_window(const std::string& identifier) {
    return FindWindowW(kHostClass, win32::widen(identifier).c_str());
}

std::string unique_identifier(const char* what) {
    return std::string("test.vorlane.") + what + "." + std::to_string(GetCurrentProcessId());
}

// Runs a command line and gives its exit status and output.
struct Ran {
    DWORD status = 0;
    std::string output;
};
Ran run_command(const std::wstring& command_line, DWORD timeout_ms = 30000) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    CreatePipe(&read, &write, &inherit, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring line = command_line;
    Ran ran;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi)) {
        CloseHandle(read);
        CloseHandle(write);
        ran.status = 0xFFFFFFFF;
        return ran;
    }
    CloseHandle(write);
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof(buffer), &n, nullptr) && n) ran.output.append(buffer, n);
    WaitForSingleObject(pi.hProcess, timeout_ms);
    GetExitCodeProcess(pi.hProcess, &ran.status);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(read);
    return ran;
}

std::filesystem::path probe_path() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path() / "shell_win32_probe.exe";
}

bool tray_icon_present(HWND host) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = host;
    nid.uID = 1;
    nid.uFlags = NIF_TIP;
    wcscpy(nid.szTip, L"probe");
    // Modifying an icon the notification area does not hold fails.
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

TEST(Win32Shell, TrayIconIsAddedReAddedAfterExplorerRestartsAndReportsClicks) {
    const auto identifier = unique_identifier("tray");
    auto shell = make_system_shell();
    ASSERT_TRUE(shell->claim_single_instance(identifier, {}, [](auto, auto) {}));
    HWND host = host_window(identifier);
    ASSERT_NE(host, nullptr);

    auto item =
        shell->create_tray_item({"pause_hour", "Pause Vorlane for 1 Hour", TrayItemKind::Check, false});
    ASSERT_TRUE(item);
    std::vector<TrayIconEvent> clicks;
    std::vector<std::string> chosen;
    TrayIconSpec spec;
    spec.menu = {*item};
    spec.tooltip = "Vorlane \xe2\x80\x94 Offline Dictionary & Synonym Swapper";
    spec.icon_png = std::string(icon_png_32());
    spec.on_icon = [&](const TrayIconEvent& event) { clicks.push_back(event); };
    spec.on_menu = [&](const std::string& id) { chosen.push_back(id); };
    ASSERT_TRUE(shell->create_tray(std::move(spec)));
    EXPECT_TRUE(tray_icon_present(host));

    // Explorer restarted: its notification area is empty until we add again.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = host;
    nid.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    EXPECT_FALSE(tray_icon_present(host));
    SendMessageW(host, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(tray_icon_present(host));

    // What the notification area sends for a left click.
    SendMessageW(host, WM_APP + 2, 1, WM_LBUTTONDOWN);
    SendMessageW(host, WM_APP + 2, 1, WM_LBUTTONUP);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_FALSE(clicks[0].released);
    EXPECT_EQ(clicks[1].kind, TrayIconEvent::Kind::Click);
    EXPECT_EQ(clicks[1].button, MouseButton::Left);
    EXPECT_TRUE(clicks[1].released);

    // A right click opens the menu; choosing its check item toggles the mark
    // before the choice is reported.
    std::thread chooser([host] {
        for (int i = 0; i < 100 && !FindWindowW(L"#32768", nullptr); ++i) Sleep(50);
        INPUT keys[4] = {};
        const WORD codes[4] = {VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN};
        for (int i = 0; i < 4; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = codes[i];
            keys[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
        }
        SendInput(4, keys, sizeof(INPUT));
        // Never leave the test stuck in an open menu.
        for (int i = 0; i < 60 && FindWindowW(L"#32768", nullptr); ++i) Sleep(50);
        if (FindWindowW(L"#32768", nullptr)) PostMessageW(host, WM_CANCELMODE, 0, 0);
    });
    SendMessageW(host, WM_APP + 2, 1, WM_RBUTTONUP);
    chooser.join();
    EXPECT_EQ(chosen, std::vector<std::string>{"pause_hour"});
    EXPECT_EQ((*item)->is_checked(), true);
    ASSERT_GE(clicks.size(), 3u);
    EXPECT_EQ(clicks[2].button, MouseButton::Right);

    EXPECT_TRUE((*item)->set_checked(false));
    EXPECT_EQ((*item)->is_checked(), false);
    shell.reset();
    EXPECT_FALSE(tray_icon_present(host));
}

TEST(Win32Shell, ShortcutRegistersSystemWideAndASecondRegistrationOfTheChordFails) {
    auto shell = make_system_shell();
    ASSERT_TRUE(shell->claim_single_instance(unique_identifier("hotkey"), {}, [](auto, auto) {}));
    auto alt_d = parse_accelerator("Alt+D");
    ASSERT_TRUE(alt_d);
    int presses = 0;
    ASSERT_TRUE(shell->shortcuts().register_shortcut(*alt_d, [&](ShortcutState state) {
        EXPECT_TRUE(shell->on_main_thread());
        if (state == ShortcutState::Pressed) ++presses;
    }));

    // Any other registration of the same chord is refused, ours included.
    EXPECT_FALSE(RegisterHotKey(nullptr, 77, MOD_ALT, 'D'));
    auto again = shell->shortcuts().register_shortcut(*alt_d, [](ShortcutState) {});
    ASSERT_FALSE(again);
    // What the failure line prints after "[Vorlane] Failed to register global shortcut 'Alt+D': ".
    EXPECT_NE(again.error().find("1409"), std::string::npos) << again.error();

    // Pressing the chord reaches the handler on the main thread.
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_MENU, 'D', 'D', VK_MENU};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, keys, sizeof(INPUT));
    pump(500);
    EXPECT_EQ(presses, 1);

    ASSERT_TRUE(shell->shortcuts().unregister_all());
    ASSERT_TRUE(RegisterHotKey(nullptr, 77, MOD_ALT, 'D'));
    auto taken = shell->shortcuts().register_shortcut(*alt_d, [](ShortcutState) {});
    EXPECT_FALSE(taken);
    UnregisterHotKey(nullptr, 77);
    EXPECT_TRUE(
        shell->shortcuts().register_shortcut(*parse_accelerator("Ctrl+Shift+F9"), [](ShortcutState) {}));
}

TEST(Win32Shell, TheShortcutLetsGoOfItsModifiersBeforeTheCaptureTypes) {
    auto shell = make_system_shell();
    ASSERT_TRUE(shell->claim_single_instance(unique_identifier("release"), {}, [](auto, auto) {}));
    auto alt_shift_d = parse_accelerator("Alt+Shift+D");
    ASSERT_TRUE(alt_shift_d);
    bool alt_down_in_handler = true;
    int presses = 0;
    ASSERT_TRUE(shell->shortcuts().register_shortcut(*alt_shift_d, [&](ShortcutState state) {
        if (state != ShortcutState::Pressed) return;
        ++presses;
        alt_down_in_handler = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
    }));
    auto send = [](WORD vk, bool up) {
        INPUT key{};
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = vk;
        key.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &key, sizeof(key));
    };
    // The user holds Alt and Shift and presses D, and keeps holding them.
    send(VK_LMENU, false);
    send(VK_LSHIFT, false);
    send('D', false);
    pump(500);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(alt_down_in_handler) << "the capture's Ctrl+C would arrive as Ctrl+Alt+C";
    EXPECT_FALSE(GetAsyncKeyState(VK_LMENU) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000) << "nothing is pressed in their place";
    send('D', true);
    send(VK_LSHIFT, true);
    send(VK_LMENU, true);
    pump(100);
}

TEST(Win32Tray, AFailedAddIsTakenOverByModifyAndDeletedAtExit) {
    struct Case {
        const char* name;
        bool add_ok, modify_ok;
        std::vector<DWORD> on_add;
        bool added;
    };
    const Case cases[] = {
        {"added", true, false, {NIM_ADD}, true},
        {"the add timed out but went in", false, true, {NIM_ADD, NIM_MODIFY}, true},
        {"Explorer is not there yet", false, false, {NIM_ADD, NIM_MODIFY}, false},
    };
    for (const auto& c : cases) {
        std::vector<DWORD> sent;
        win32::TrayIconSlot slot([&](DWORD message, NOTIFYICONDATAW&) {
            sent.push_back(message);
            return message == NIM_ADD ? c.add_ok : message == NIM_MODIFY ? c.modify_ok : true;
        });
        EXPECT_EQ(slot.add({}), c.added) << c.name;
        EXPECT_EQ(sent, c.on_add) << c.name;
        sent.clear();
        if (c.added) {
            EXPECT_TRUE(slot.add({}));
            EXPECT_TRUE(sent.empty()) << c.name << ": the retry stops once the icon is there";
        }
        slot.remove({});
        EXPECT_EQ(sent, std::vector<DWORD>{NIM_DELETE})
            << c.name << ": an add that may have gone in is undone";
        sent.clear();
        slot.remove({});
        EXPECT_TRUE(sent.empty()) << c.name;
    }
    std::vector<DWORD> sent;
    win32::TrayIconSlot slot([&](DWORD message, NOTIFYICONDATAW&) { return sent.push_back(message), true; });
    slot.remove({});
    EXPECT_TRUE(sent.empty()) << "never added";
    ASSERT_TRUE(slot.add({}));
    slot.forget();  // Explorer restarted
    EXPECT_FALSE(slot.added());
    EXPECT_TRUE(slot.add({}));
    EXPECT_EQ(sent, (std::vector<DWORD>{NIM_ADD, NIM_ADD}));
}

TEST(Win32Tray, TheTooltipIsCutBetweenCharacters) {
    const std::wstring tip = L"Vorlane \u2014 Offline Dictionary & Synonym Swapper";
    EXPECT_EQ(win32::tray_tip(tip, 128), tip);
    EXPECT_EQ(win32::tray_tip(L"abc", 3), L"ab");
    EXPECT_EQ(win32::tray_tip(L"ab\xD83D\xDE00", 4), L"ab") << "a surrogate pair stays whole";
    EXPECT_EQ(win32::tray_tip(L"ab\xD83D\xDE00", 5), L"ab\xD83D\xDE00");
    EXPECT_EQ(win32::tray_tip(L"abc", 0), L"");
}

TEST(Win32Window, DraggingFollowsTheLogicalPrimaryButton) {
    EXPECT_EQ(win32::primary_button_vk(false), VK_LBUTTON);
    EXPECT_EQ(win32::primary_button_vk(true), VK_RBUTTON) << "swapped buttons: the right one drags";
}

TEST(Win32Shell, StartAtLoginWritesAndRemovesAQuotedRunValue) {
    const std::wstring query =
        L"reg query \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" /v \"Vorlane Shell Test\"";
    auto shell = make_system_shell();
    ASSERT_TRUE(shell->claim_single_instance(unique_identifier("login"), {}, [](auto, auto) {}));
    // The value is named after the product; building records the context
    // even where the runtime then stops it.
    static const EmbeddedAsset kNone[] = {{"/index.html", "text/html", {}, 0}};
    static const AssetTable kAssets{kNone};
    ApplicationContext context;
    context.identity.product_name = "Vorlane Shell Test";
    context.identity.identifier = "test.vorlane.login";
    context.assets = &kAssets;
    (void)shell->build(context, [](Invocation&) { return false; });

    auto& login = shell->autostart();
    ASSERT_TRUE(login.disable());
    EXPECT_FALSE(login.is_enabled().value_or(true));
    ASSERT_TRUE(login.enable());
    EXPECT_TRUE(login.is_enabled().value_or(false));
    auto written = run_command(query);
    EXPECT_EQ(written.status, 0u) << written.output;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_NE(written.output.find("\"" + win32::narrow(self) + "\""), std::string::npos) << written.output;

    ASSERT_TRUE(login.disable());
    EXPECT_FALSE(login.is_enabled().value_or(true));
    EXPECT_NE(run_command(query).status, 0u);
    // Disabling what is not there is no failure.
    EXPECT_TRUE(login.disable());
}

TEST(Win32Shell, PostedWorkRunsOnTheMainThreadInOrderAndRunEndsWithTheExitStatus) {
    auto shell = make_system_shell();
    ASSERT_TRUE(shell->claim_single_instance(unique_identifier("loop"), {}, [](auto, auto) {}));
    std::vector<int> order;
    std::atomic<bool> off_main{false};
    const int status = shell->run([&]() -> Status {
        std::thread worker([&] {
            for (int i = 0; i < 200; ++i)
                shell->post([&, i] {
                    if (!shell->on_main_thread()) off_main = true;
                    order.push_back(i);
                });
            shell->request_exit(7);
        });
        worker.join();
        return {};
    });
    EXPECT_EQ(status, 7);
    EXPECT_FALSE(off_main);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(Win32Shell, AFailedSetUpEndsTheLoopWithStatusOne) {
    auto shell = make_system_shell();
    EXPECT_EQ(shell->run([] { return Status(make_error("Failed to initialize Vorlane databases")); }), 1);
}

TEST(Win32Shell, ASecondStartHandsOverToTheFirstAndExitsZero) {
    const auto identifier = unique_identifier("instance");
    const auto marker = std::filesystem::temp_directory_path() / (identifier + ".txt");
    std::filesystem::remove(marker);
    const std::wstring probe = L"\"" + probe_path().wstring() + L"\" instance " + win32::widen(identifier) +
                               L" \"" + marker.wstring() + L"\"";

    std::thread first_start([&] {
        auto first = run_command(probe + L" first", 60000);
        EXPECT_EQ(first.status, 0u) << first.output;
    });
    for (int i = 0; i < 300 && !host_window(identifier); ++i) Sleep(100);
    ASSERT_NE(host_window(identifier), nullptr) << "the first start never came up";

    auto second = run_command(probe + L" second --ignored-file.txt");
    EXPECT_EQ(second.status, 0u) << second.output;
    first_start.join();

    std::stringstream text;
    {
        std::ifstream in(marker);
        text << in.rdbuf();
    }
    EXPECT_NE(text.str().find("second\n--ignored-file.txt\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("cwd="), std::string::npos);
    std::filesystem::remove(marker);
}

TEST(Win32Shell, WithoutTheWebView2RuntimeTheStartEndsWithAClearError) {
    auto ran = run_command(L"\"" + probe_path().wstring() + L"\" build " +
                           win32::widen(unique_identifier("runtime")));
    EXPECT_EQ(ran.status, 1u) << ran.output;
    EXPECT_NE(ran.output.find("error while running Vorlane: "), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("WebView2 Runtime is not installed"), std::string::npos) << ran.output;
}

// A windowed program has no console: a start that fails says why in a
// message box, which the user (here another thread) reads and closes.
TEST(Win32Shell, AFailedStartIsShownInAMessageBoxWithItsText) {
    auto shell = make_system_shell();
    const std::string message =
        "error while running Vorlane: The Microsoft Edge WebView2 Runtime is not installed. Vörlane needs it";
    std::wstring seen;
    std::atomic<bool> done{false};
    std::thread user([&] {
        for (int i = 0; i < 200 && !done.load(); ++i) {
            HWND box = FindWindowW(L"#32770", L"Vorlane");
            DWORD pid = 0;
            if (box) GetWindowThreadProcessId(box, &pid);
            if (box && pid == GetCurrentProcessId() && IsWindowVisible(box)) {
                wchar_t text[512] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 512);  // the message box's static text
                seen = text;
                PostMessageW(box, WM_CLOSE, 0, 0);
                return;
            }
            Sleep(100);
        }
    });
    const auto began = std::chrono::steady_clock::now();
    shell->show_fatal_error(message);
    done.store(true);
    user.join();
    EXPECT_EQ(seen, win32::widen(message));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60)) << "closed by the user";
}

TEST(Win32Shell, TheWindowedExecutableStillSpeaksOverTheStandardHandlesInHostMode) {
    // The browser starts the host with pipes as its standard handles; a
    // windowed program has no console, but keeps those.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const auto exe = std::filesystem::path(self).parent_path().parent_path().parent_path() / "vorlane.exe";
    ASSERT_TRUE(std::filesystem::exists(exe)) << exe.string();
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
    ASSERT_TRUE(CreatePipe(&in_read, &in_write, &inherit, 0));
    ASSERT_TRUE(CreatePipe(&out_read, &out_write, &inherit, 0));
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_read;
    si.hStdOutput = out_write;
    si.hStdError = out_write;
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + exe.wstring() + L"\" --native-host";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(in_read);
    CloseHandle(out_write);

    const std::string request = R"({"id":"w1","action":"ping"})";
    const auto size = static_cast<std::uint32_t>(request.size());
    std::string frame(reinterpret_cast<const char*>(&size), 4);
    frame += request;
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(in_write, frame.data(), static_cast<DWORD>(frame.size()), &n, nullptr));
    CloseHandle(in_write);
    std::string answer;
    char buffer[4096];
    while (ReadFile(out_read, buffer, sizeof(buffer), &n, nullptr) && n) answer.append(buffer, n);
    CloseHandle(out_read);
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    ASSERT_GE(answer.size(), 4u);
    std::uint32_t length = 0;
    std::memcpy(&length, answer.data(), 4);
    ASSERT_EQ(length, answer.size() - 4) << answer;
    const auto reply = nlohmann::json::parse(answer.substr(4), nullptr, false);
    ASSERT_TRUE(reply.is_object()) << answer;
    // Without a dictionary beside it the host answers its database failure;
    // what matters here is that a whole frame came back.
    EXPECT_TRUE(reply.contains("ok") && reply["ok"].is_boolean()) << answer;
}

TEST(Win32Shell, OpeningALinkWithNoHandlerGivesTheSystemsError) {
    auto shell = make_system_shell();
    auto opened = shell->open_url("vorlane-no-such-scheme:nothing");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find("os error"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace vorlane
