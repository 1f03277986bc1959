// Desktop queries against a real window manager: the foreground process, the
// running applications, the work area (with a dock's strut), the pointer, and
// the XSETTINGS double-click time.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "capture/selection.h"
#include "window_ext/foreground.h"
#include "window_ext/placement.h"
#include "window_ext/running_apps.h"
#include "x11/capture_fixture.h"
// Xlib last: it defines Status as a macro.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/input_hooks.h"
#include "platform/linux/x11/x11_common.h"
#include "platform/linux/x11/x11_desktop.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;

class DesktopTest : public testing::CaptureFixture {
protected:
    void SetUp() override { start(false); }

    // A window of this very process, as the program's own windows are.
    Window own_window(Display* d, std::vector<long> strut = {}) {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
        long pid = getpid();
        XChangeProperty(d, w, x11::intern(d, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        XStoreName(d, w, "vorlane own");
        if (!strut.empty()) {
            long dock = static_cast<long>(x11::intern(d, "_NET_WM_WINDOW_TYPE_DOCK"));
            XChangeProperty(d, w, x11::intern(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&dock), 1);
            XChangeProperty(d, w, x11::intern(d, "_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(strut.data()), static_cast<int>(strut.size()));
            XChangeProperty(d, w, x11::intern(d, "_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(strut.data()), 4);
        }
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(d, w, &hints);
        XMapWindow(d, w);
        XSync(d, False);
        // Managed once the window manager lists it.
        EXPECT_TRUE(testing::eventually([&] {
            auto list = x11::get_cardinals(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
            return std::find(list.begin(), list.end(), w) != list.end();
        }));
        return w;
    }
};

TEST_F(DesktopTest, ForegroundAppAndRunningAppsComeFromTheManagedWindows) {
    pid_t term = session->spawn({"xterm", "-T", "vorlane term", "-e", "sleep", "600"});
    ASSERT_NE(session->wait_for_window(term), 0u);
    auto entry = testing::start_gtk_entry(*session, "alpha", 0, 0);
    ASSERT_NE(entry.window, 0u);

    auto fg = get_foreground_app(*windows);
    EXPECT_EQ(fg.process_name, "vorlane-gtk-test-app");
    EXPECT_EQ(fg.hwnd, static_cast<NativeWindow>(entry.window));
    EXPECT_FALSE(fg.is_own_process);

    auto apps = list_running_apps(*windows);
    EXPECT_EQ(apps, (std::vector<RunningApp>{{"vorlane-gtk-test-app", "vorlane entry"},
                                             {"xterm", "vorlane term"}}));
}

TEST_F(DesktopTest, OwnWindowsAreNeitherCapturedNorListed) {
    auto display = x11::open_display();
    Window w = own_window(display.get());
    session->run({"xdotool", "windowactivate", "--sync", std::to_string(w)});
    ASSERT_TRUE(session->wait_active(w));

    auto fg = get_foreground_app(*windows);
    EXPECT_TRUE(fg.is_own_process);
    EXPECT_TRUE(list_running_apps(*windows).empty());
    CaptureDevices devices{*windows, *accessibility, *clipboard, *keys, steady_clock()};
    EXPECT_FALSE(capture_selection(devices, 10, 10, false));
}

TEST_F(DesktopTest, AHugeTitleIsReadOnlyInPartAndSentCut) {
    pid_t other = session->spawn({"sleep", "600"});
    auto display = x11::open_display();
    Display* d = display.get();
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    long pid = other;
    XChangeProperty(d, w, x11::intern(d, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    std::string title;
    for (int i = 0; i < (2 << 20); ++i) title += "\xC3\xA9";  // 4 MiB of U+00E9
    XChangeProperty(d, w, x11::intern(d, "_NET_WM_NAME"), x11::intern(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XMapWindow(d, w);
    XSync(d, False);
    // The window manager reads the whole title before it lists the window:
    // on a busy machine that takes a while.
    ASSERT_TRUE(testing::eventually(
        [&] {
            auto list = x11::get_cardinals(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
            return std::find(list.begin(), list.end(), w) != list.end();
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(x11::window_title(d, w).size(), x11::kWindowTitleReadBytes);
    auto apps = list_running_apps(*windows);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].process_name, "sleep");
    EXPECT_EQ(apps[0].window_title, title.substr(0, 2 * kRunningAppTextLimit));
}

TEST_F(DesktopTest, WorkAreaLeavesOutADocksStrutAndPlacementKeepsInside) {
    auto area = windows->work_area_near({100, 100});
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (ScreenRect{0, 0, 1280, 800}));

    // A 40 px panel along the bottom edge.
    auto display = x11::open_display();
    own_window(display.get(), {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279});
    ASSERT_TRUE(testing::eventually([&] { return windows->work_area_near({100, 100})->bottom == 760; }));
    EXPECT_EQ(*windows->work_area_near({1279, 799}), (ScreenRect{0, 0, 1280, 760}));
    // Far outside every monitor: the nearest one.
    EXPECT_EQ(*windows->work_area_near({5000, -300}), (ScreenRect{0, 0, 1280, 760}));

    // A pill near the bottom-right corner flips left and above the point.
    EXPECT_EQ(place_window_near(*windows, 1270, 750, 44, 44, 14, -52),
              (ScreenPoint{1270 - 44 - 14, 750 - 52}));
}

TEST_F(DesktopTest, TheScaleIsGdksAndPlacementUsesIt) {
    struct Case {
        const char* gdk_scale;
        double scale;
    };
    const Case cases[] = {{nullptr, 1.0}, {"2", 2.0}, {"3", 3.0}, {"1.5", 1.0}, {"0", 1.0}, {"x", 1.0}};
    for (const auto& c : cases) {
        if (c.gdk_scale)
            setenv("GDK_SCALE", c.gdk_scale, 1);
        else
            unsetenv("GDK_SCALE");
        EXPECT_EQ(windows->scale_near({100, 100}), c.scale) << (c.gdk_scale ? c.gdk_scale : "unset");
    }
    // GTK makes the 44 px pill 88 screen pixels: placed for that, it stays
    // inside the 1280 x 800 screen in the bottom-right corner.
    setenv("GDK_SCALE", "2", 1);
    EXPECT_EQ(place_window_near(*windows, 1270, 790, 44, 44, 14, -52), (ScreenPoint{1154, 686}));
    unsetenv("GDK_SCALE");
}

TEST_F(DesktopTest, CursorPositionFollowsThePointer) {
    ASSERT_EQ(session->run({"xdotool", "mousemove", "123", "456"}).exit_code, 0);
    EXPECT_EQ(windows->cursor_position(), (ScreenPoint{123, 456}));
    EXPECT_EQ(get_cursor_position(*windows), (ScreenPoint{123, 456}));
}

// An XSETTINGS blob: a string setting, then Net/DoubleClickTime = 250.
std::vector<unsigned char> settings_blob(bool big_endian) {
    auto blob = [](bool msb) {
        std::vector<unsigned char> b;
        auto u16 = [&](unsigned v) {
            if (msb) {
                b.push_back(static_cast<unsigned char>(v >> 8));
                b.push_back(static_cast<unsigned char>(v));
            } else {
                b.push_back(static_cast<unsigned char>(v));
                b.push_back(static_cast<unsigned char>(v >> 8));
            }
        };
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * (msb ? 3 - i : i))));
        };
        auto name = [&](const std::string& n) {
            u16(static_cast<unsigned>(n.size()));
            b.insert(b.end(), n.begin(), n.end());
            while (b.size() % 4) b.push_back(0);
        };
        b = {static_cast<unsigned char>(msb ? 1 : 0), 0, 0, 0};
        u32(7);  // serial
        u32(2);  // settings
        b.push_back(1);
        b.push_back(0);
        name("Net/ThemeName");
        u32(0);
        u32(7);
        b.insert(b.end(), {'A', 'd', 'w', 'a', 'i', 't', 'a', 0});
        b.push_back(0);
        b.push_back(0);
        name("Net/DoubleClickTime");
        u32(0);
        u32(250);
        return b;
    };
    return blob(big_endian);
}

TEST(XSettingsTest, DoubleClickTimeIsReadFromTheSettingsBlobInEitherByteOrder) {
    auto blob = settings_blob;
    EXPECT_EQ(x11::xsettings_integer(blob(false), "Net/DoubleClickTime"), 250);
    EXPECT_EQ(x11::xsettings_integer(blob(true), "Net/DoubleClickTime"), 250);
    EXPECT_EQ(x11::xsettings_integer(blob(false), "Net/CursorBlinkTime"), std::nullopt);
    auto cut = blob(false);
    cut.resize(cut.size() - 2);
    EXPECT_EQ(x11::xsettings_integer(cut, "Net/DoubleClickTime"), std::nullopt);
}

TEST_F(DesktopTest, DoubleClickTimeComesFromTheSettingsManagerElseGtksDefault) {
    EXPECT_EQ(x11::double_click_time(), 400ms);
    EXPECT_EQ(make_system_input_settings()->double_click_time(), 400ms);

    // A settings manager as GNOME's or Xfce's daemon runs it.
    auto display = x11::open_display();
    Display* d = display.get();
    Window manager = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    auto blob = settings_blob(false);
    const Atom settings = x11::intern(d, "_XSETTINGS_SETTINGS");
    XChangeProperty(d, manager, settings, settings, 8, PropModeReplace, blob.data(),
                    static_cast<int>(blob.size()));
    XSetSelectionOwner(d, x11::intern(d, "_XSETTINGS_S0"), manager, CurrentTime);
    XSync(d, False);
    EXPECT_EQ(x11::double_click_time(), 250ms);
    EXPECT_EQ(make_system_input_settings()->double_click_time(), 250ms);
}

}  // namespace
}  // namespace vorlane
