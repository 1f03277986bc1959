// The Win32 window, process and accessibility adapters on a real desktop
// (wine's in CI), with a window of the test's own.

#include <gtest/gtest.h>

#include "platform/win32/win32_include.h"

#include <objbase.h>

#include "platform/accessibility.h"
#include "platform/window_system.h"
#include "window_ext/foreground.h"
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

// UI Automation does not work under wine; what can be checked there is that a
// read initialises and releases the apartment in balance, whatever it finds.
TEST(Win32Accessibility, SessionBalancesTheApartment) {
    auto accessibility = make_system_accessibility();
    for (int i = 0; i < 3; ++i) {
        if (auto session = accessibility->open_session()) {
            if (auto element = session->focused_element()) {
                (void)element->control_type();
                (void)element->value_is_read_only();
                (void)element->first_selected_range();
            }
        }
    }
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(init, S_OK) << "every session's initialisation was undone";
    if (SUCCEEDED(init)) CoUninitialize();
}

}  // namespace
}  // namespace vorlane
