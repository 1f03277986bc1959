// The Win32 window, process and accessibility adapters on a real desktop
// (wine's in CI), with a window of the test's own.

#include <gtest/gtest.h>

#include "platform/win32/win32_include.h"

#include <objbase.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/accessibility.h"
#include "platform/win32/capture/accessibility_uia.h"
#include "platform/win32/capture/window_system_win32.h"
#include "platform/window_system.h"
#include "window_ext/foreground.h"
#include "window_ext/placement.h"
#include "window_ext/running_apps.h"

namespace vorlane {
namespace {

class TestWindow {
public:
    TestWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VorlaneCaptureTestWindow";
        RegisterClassW(&wc);
        m_hwnd =
            CreateWindowExW(0, wc.lpszClassName, L"Vorlane test window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            100, 100, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        pump();
    }
    ~TestWindow() { DestroyWindow(m_hwnd); }
    HWND hwnd() const { return m_hwnd; }
    NativeWindow handle() const { return static_cast<NativeWindow>(reinterpret_cast<std::intptr_t>(m_hwnd)); }
    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

private:
    HWND m_hwnd = nullptr;
};

TEST(Win32WindowSystem, OwnProcessNameAndWindows) {
    auto windows = make_system_window_system();
    TestWindow window;
    ASSERT_NE(window.hwnd(), nullptr);
    EXPECT_EQ(windows->window_process_id(window.handle()), GetCurrentProcessId());
    EXPECT_EQ(windows->current_process_id(), GetCurrentProcessId());
    const std::string name = get_process_name(*windows, GetCurrentProcessId());
    EXPECT_EQ(name, "win32_capture_tests.exe");

    bool seen = false;
    for (const auto& w : windows->top_level_windows())
        if (w.handle == window.handle()) {
            seen = true;
            EXPECT_TRUE(w.visible);
            EXPECT_EQ(w.title, "Vorlane test window");
        }
    EXPECT_TRUE(seen);
    for (const auto& app : list_running_apps(*windows))
        EXPECT_NE(app.process_name, name) << "this program never lists itself";

    windows->set_foreground_window(window.handle());
    TestWindow::pump();
    if (GetForegroundWindow() == window.hwnd()) {
        const auto fg = get_foreground_app(*windows);
        EXPECT_TRUE(fg.is_own_process);
        EXPECT_EQ(fg.hwnd, window.handle());
        EXPECT_EQ(fg.process_name, name);
    }
    EXPECT_EQ(windows->window_process_id(0), 0u);
    EXPECT_EQ(get_process_name(*windows, 0), "");
}

// A swap asks this before it pastes: a closed window must not count.
TEST(Win32WindowSystem, WindowExistsUntilDestroyed) {
    auto windows = make_system_window_system();
    NativeWindow handle = 0;
    {
        TestWindow window;
        ASSERT_NE(window.hwnd(), nullptr);
        handle = window.handle();
        EXPECT_TRUE(windows->window_exists(handle));
    }
    EXPECT_FALSE(windows->window_exists(handle));
    for (NativeWindow none : {NativeWindow{0}, NativeWindow{123456789}, NativeWindow{-1}})
        EXPECT_FALSE(windows->window_exists(none)) << none;
}

TEST(Win32WindowSystem, CursorAndWorkArea) {
    auto windows = make_system_window_system();
    SetCursorPos(123, 145);
    auto cursor = windows->cursor_position();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(*cursor, (ScreenPoint{123, 145}));
    auto area = windows->work_area_near({10, 10});
    ASSERT_TRUE(area);
    EXPECT_LT(area->left, area->right);
    EXPECT_LT(area->top, area->bottom);
    EXPECT_TRUE(windows->work_area_near({-100000, -100000})) << "the nearest monitor";
}

TEST(Win32WindowSystem, TheScaleOfAMonitorFromItsDpi) {
    EXPECT_EQ(win32::scale_for_dpi(96), 1.0);
    EXPECT_EQ(win32::scale_for_dpi(120), 1.25);
    EXPECT_EQ(win32::scale_for_dpi(144), 1.5);
    EXPECT_EQ(win32::scale_for_dpi(192), 2.0);
    EXPECT_EQ(win32::scale_for_dpi(0), 1.0) << "not read";
}

// A registry value, put back as it was when the test ends.
class RegistryValue {
public:
    RegistryValue(HKEY root, const wchar_t* key, const wchar_t* name)
        : m_root(root), m_key(key), m_name(name) {
        DWORD size = sizeof(m_old);
        m_had = RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &m_old, &size) == ERROR_SUCCESS;
    }
    ~RegistryValue() {
        if (m_had)
            set(m_old);
        else
            RegDeleteKeyValueW(m_root, m_key, m_name);
    }
    bool set(DWORD value) {
        return RegSetKeyValueW(m_root, m_key, m_name, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
    }

private:
    HKEY m_root;
    const wchar_t* m_key;
    const wchar_t* m_name;
    DWORD m_old = 0;
    bool m_had = false;
};

// Run by the test below in a process of its own, which reads the DPI at its start.
TEST(Win32Dpi, ChildReportsWhatItSees) {
    if (!std::getenv("VORLANE_DPI_CHILD")) GTEST_SKIP() << "run by PlacementFollowsTheSystemDpi";
    // As the program's manifest makes it: per-monitor aware.
    using SetAwarenessFn = BOOL(WINAPI*)(HANDLE);
    auto set_awareness = reinterpret_cast<SetAwarenessFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set_awareness) set_awareness(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-4)));
    auto windows = make_system_window_system();
    const auto area = windows->work_area_near({10, 10});
    ASSERT_TRUE(area);
    const double scale = windows->scale_near({10, 10});
    const ScreenPoint pill = place_window_near(*windows, area->right - 5, area->bottom - 5, 44, 44, 14, -52);
    const ScreenPoint card = place_window_near(*windows, area->right - 20, area->top + 20, 376, 420, 12, 16);
    std::printf("scale=%g area=%d,%d,%d,%d pill=%d,%d card=%d,%d\n", scale, area->left, area->top,
                area->right, area->bottom, pill.x, pill.y, card.x, card.y);
    std::fflush(stdout);
}

TEST(Win32Dpi, PlacementFollowsTheSystemDpi) {
    RegistryValue desktop(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
    RegistryValue fonts(HKEY_CURRENT_CONFIG, L"Software\\Fonts", L"LogPixels");
    ASSERT_TRUE(desktop.set(144));
    ASSERT_TRUE(fonts.set(144));

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SetEnvironmentVariableW(L"VORLANE_DPI_CHILD", L"1");
    std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=Win32Dpi.ChildReportsWhatItSees";
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"VORLANE_DPI_CHILD", nullptr);
    CloseHandle(write);
    ASSERT_TRUE(started);
    std::string output;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof(buffer), &n, nullptr) && n) output.append(buffer, n);
    CloseHandle(read);
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    const auto at = output.find("scale=");
    ASSERT_NE(at, std::string::npos) << output;
    double scale = 0;
    ScreenRect area;
    ScreenPoint pill, card;
    ASSERT_EQ(
        std::sscanf(output.c_str() + at, "scale=%lf area=%d,%d,%d,%d pill=%d,%d card=%d,%d", &scale,
                    &area.left, &area.top, &area.right, &area.bottom, &pill.x, &pill.y, &card.x, &card.y),
        9)
        << output;
    EXPECT_EQ(scale, 1.5) << output;
    // The 66 x 66 pill in the bottom-right corner and the 564-pixel-wide
    // card at the right edge both stay inside the work area.
    EXPECT_GE(pill.x, area.left);
    EXPECT_LE(pill.x + 66, area.right) << output;
    EXPECT_GE(pill.y, area.top);
    EXPECT_LE(pill.y + 66, area.bottom) << output;
    EXPECT_LE(card.x + 564, area.right) << output;
    EXPECT_GE(card.x, area.left) << output;
}

// UI Automation does not work under wine; what can be checked there is that a
// read initialises and releases the apartment in balance, whatever it finds.
TEST(Win32Accessibility, SessionBalancesTheApartment) {
    auto accessibility = make_system_accessibility();
    for (int i = 0; i < 3; ++i) {
        if (auto session = accessibility->open_session()) {
            if (auto element = session->focused_element()) {
                (void)element->kind();
                (void)element->is_read_only();
                (void)element->selection();
            }
        }
    }
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(init, S_OK) << "every session's initialisation was undone";
    if (SUCCEEDED(init)) CoUninitialize();
}

TEST(Win32Accessibility, ControlTypesGiveTheElementsKind) {
    struct Case {
        std::int32_t control_type;
        ElementKind kind;
    };
    const Case cases[] = {
        {50004, ElementKind::TextField},  // edit
        {50030, ElementKind::Document},
        {50020, ElementKind::Other},  // text
        {50033, ElementKind::Other},  // pane
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::kind_of_control_type(c.control_type), c.kind) << c.control_type;
}

}  // namespace
}  // namespace vorlane
