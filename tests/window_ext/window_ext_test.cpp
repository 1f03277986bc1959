#include <gtest/gtest.h>

#include "platform/fake/fake_window_system.h"
#include "window_ext/foreground.h"
#include "window_ext/placement.h"
#include "window_ext/running_apps.h"

namespace vorlane {
namespace {

TEST(ForegroundApp, NameHandleAndOwnProcess) {
    FakeWindowSystem windows;
    EXPECT_EQ(get_foreground_app(windows).process_name, "");
    EXPECT_EQ(get_foreground_app(windows).hwnd, 0);
    EXPECT_FALSE(get_foreground_app(windows).is_own_process) << "no foreground window";

    windows.focus_app(0x10, 9, "C:\\Program Files\\App\\NotePad.EXE");
    auto app = get_foreground_app(windows);
    EXPECT_EQ(app.process_name, "NotePad.EXE");
    EXPECT_EQ(app.hwnd, 0x10);
    EXPECT_FALSE(app.is_own_process);

    windows.focus_app(0x11, windows.own_pid, "/opt/vorlane/vorlane");
    EXPECT_TRUE(get_foreground_app(windows).is_own_process);
}

TEST(ForegroundApp, ProcessNames) {
    FakeWindowSystem windows;
    windows.image_paths = {{1, "C:\\a\\b.exe"},
                           {2, "/usr/bin/gedit"},
                           {3, "C:\\dir\\"},
                           {4, "plain.exe"},
                           {5, "C:\\x\\bad\xFF.exe"}};
    EXPECT_EQ(get_process_name(windows, 0), "");
    EXPECT_EQ(get_process_name(windows, 1), "b.exe");
    EXPECT_EQ(get_process_name(windows, 2), "gedit");
    EXPECT_EQ(get_process_name(windows, 3), "");
    EXPECT_EQ(get_process_name(windows, 4), "plain.exe");
    EXPECT_EQ(get_process_name(windows, 5), "bad\xEF\xBF\xBD.exe");
    EXPECT_EQ(get_process_name(windows, 6), "") << "a process that cannot be opened (elevated)";
}

TEST(CursorPosition, FallsBackTo400By300) {
    FakeWindowSystem windows;
    EXPECT_EQ(get_cursor_position(windows), (ScreenPoint{400, 300}));
    windows.cursor = ScreenPoint{-20, 5};
    EXPECT_EQ(get_cursor_position(windows), (ScreenPoint{-20, 5}));
}

struct PlacementCase {
    const char* name;
    std::optional<ScreenRect> area;
    std::int32_t px, py, w, h, dx, dy;
    ScreenPoint expected;
};

TEST(PlaceWindowNear, Table) {
    const ScreenRect area{0, 0, 1920, 1040};
    const ScreenRect second{1920, 0, 3840, 1040};  // a monitor to the right
    const PlacementCase cases[] = {
        {"pill in the open", area, 500, 500, 44, 44, 14, -52, {514, 448}},
        {"pill near the top goes below", area, 500, 28, 44, 44, 14, -52, {514, 46}},
        {"wide window near the right edge flips left", area, 1812, 500, 376, 420, 12, 16, {1424, 516}},
        {"no monitor information", std::nullopt, 1900, 1030, 44, 44, 14, -52, {1842, 978}},
        {"tall window near the bottom goes above", area, 500, 900, 376, 420, 12, 16, {512, 466}},
        {"left clamp", area, 0, 500, 44, 44, -30, -52, {8, 448}},
        {"second monitor", second, 3830, 20, 44, 44, 14, -52, {3772, 38}},
    };
    for (const auto& c : cases) {
        FakeWindowSystem windows;
        windows.work_area = c.area;
        EXPECT_EQ(place_window_near(windows, c.px, c.py, c.w, c.h, c.dx, c.dy), c.expected) << c.name;
        ASSERT_EQ(windows.work_area_queries.size(), 1u);
        EXPECT_EQ(windows.work_area_queries[0], (ScreenPoint{c.px, c.py})) << "the monitor of the point";
    }
}

TEST(PlaceWindowNear, UsesTheWorkAreaOfTheMonitorNearestThePoint) {
    FakeWindowSystem windows;
    windows.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                        {{1920, -200, 3200, 824}, {1920, -200, 3200, 784}}};  // taller, raised, taskbar below
    // Near the top of the second monitor: below the point, inside that monitor.
    EXPECT_EQ(place_window_near(windows, 2500, -180, 44, 44, 14, -52), (ScreenPoint{2514, -162}));
    // Near its bottom: above the point, by that monitor's bottom.
    EXPECT_EQ(place_window_near(windows, 2500, 770, 376, 420, 12, 16), (ScreenPoint{2512, 336}));
    // Off every monitor, to the right: the second one is nearest.
    EXPECT_EQ(place_window_near(windows, 5000, 100, 44, 44, 14, -52), (ScreenPoint{4942, 48}));
}

// The shell makes a 376 x 460 card 564 x 690 screen pixels at 144 DPI and
// 752 x 920 at 192; the rule is kept, every length scaled.
TEST(PlaceWindowNear, PlacesTheSizeTheWindowHasOnThatMonitor) {
    struct Case {
        std::uint32_t dpi;
        ScreenPoint point;
        std::int32_t w, h, dx, dy;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {96, {1500, 500}, 376, 420, 12, 16, {1512, 516}},   {144, {1500, 500}, 376, 420, 12, 16, {918, 12}},
        {192, {1500, 500}, 376, 420, 12, 16, {724, 16}},    {96, {500, 500}, 44, 44, 14, -52, {514, 448}},
        {144, {500, 500}, 44, 44, 14, -52, {521, 422}},     {192, {500, 500}, 44, 44, 14, -52, {528, 396}},
        {144, {1900, 1030}, 376, 460, 12, 16, {1318, 319}}, {192, {10, 10}, 44, 44, 14, -52, {38, 46}},
    };
    const ScreenRect area{0, 0, 1920, 1040};
    for (const auto& c : cases) {
        FakeWindowSystem windows;
        windows.work_area = area;
        windows.dpi = c.dpi;
        const ScreenPoint at = place_window_near(windows, c.point.x, c.point.y, c.w, c.h, c.dx, c.dy);
        EXPECT_EQ(at, c.expected) << c.dpi << " DPI at " << c.point.x << "," << c.point.y;
        const std::int32_t w = to_screen_pixels(c.w, c.dpi / 96.0);
        const std::int32_t h = to_screen_pixels(c.h, c.dpi / 96.0);
        EXPECT_TRUE(at.x >= area.left && at.y >= area.top && at.x + w <= area.right &&
                    at.y + h <= area.bottom)
            << "inside the work area at " << c.dpi << " DPI";
    }
}

TEST(PlaceWindowNear, EachMonitorWithItsOwnScale) {
    FakeWindowSystem windows;
    windows.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96},
                        {{1920, 0, 4800, 1620}, {1920, 0, 4800, 1560}, 144}};
    EXPECT_EQ(place_window_near(windows, 1500, 500, 376, 420, 12, 16), (ScreenPoint{1512, 516}));
    EXPECT_EQ(place_window_near(windows, 4500, 500, 376, 420, 12, 16), (ScreenPoint{3918, 524}));
}

TEST(ScreenPixels, RoundAsTheShellSizesWindowsAndIgnoreNonsense) {
    EXPECT_EQ(to_screen_pixels(376, 1.0), 376);
    EXPECT_EQ(to_screen_pixels(376, 1.25), 470);
    EXPECT_EQ(to_screen_pixels(44, 1.25), 55);
    EXPECT_EQ(to_screen_pixels(14, 1.75), 25) << "24.5 rounds up, as MulDiv does";
    EXPECT_EQ(to_screen_pixels(420, 0.0), 420);
    EXPECT_EQ(to_screen_pixels(420, -2.0), 420);
}

TEST(RunningApps, OneEntryPerApplicationSortedAndNeverOurselves) {
    FakeWindowSystem windows;
    windows.image_paths = {{1, "C:\\w\\Zed.exe"},      {2, "C:\\w\\notepad.exe"},
                           {3, "C:\\w\\NOTEPAD.EXE"},  {4, "C:\\w\\hidden.exe"},
                           {5, "C:\\w\\untitled.exe"}, {windows.own_pid, "C:\\v.exe"},
                           {7, "C:\\w\\note.exe"}};
    windows.windows = {
        {0x1, 1, true, "Zed editor"},
        {0x2, 2, true, "Upper notepad"},
        {0x3, 2, true, "Lower notepad"},
        {0x4, 3, true, "Same app, other case"},
        {0x5, 4, false, "Hidden"},
        {0x6, 5, true, ""},
        {0x7, windows.own_pid, true, "Vorlane"},
        {0x8, 0, true, "No process"},
        {0x9, 8, true, "Unopenable process"},
        {0xA, 7, true, "Note"},
    };
    const auto apps = list_running_apps(windows);
    EXPECT_EQ(apps, (std::vector<RunningApp>{
                        {"note.exe", "Note"}, {"notepad.exe", "Upper notepad"}, {"Zed.exe", "Zed editor"}}));
    EXPECT_EQ(running_apps_json(apps).dump(),
              R"([{"process_name":"note.exe","window_title":"Note"},)"
              R"({"process_name":"notepad.exe","window_title":"Upper notepad"},)"
              R"({"process_name":"Zed.exe","window_title":"Zed editor"}])");
}

TEST(RunningApps, TextsSentToThePageAreBoundedOnACodePointBoundary) {
    const std::string e_acute = "\xC3\xA9";
    const std::string emoji = "\xF0\x9F\x98\x80";
    auto times = [](const std::string& part, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += part;
        return out;
    };
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"short title", "short title"},
        {times("a", 256), times("a", 256)},
        {times("a", 300), times("a", 256)},
        {times(e_acute, 300), times(e_acute, 256)},
        {"a" + times(emoji, 300), "a" + times(emoji, 255)},
        {times("a", 255) + emoji + "tail", times("a", 255) + emoji},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {times("a", 255) + "\xF0\x9F", times("a", 255) + "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(bounded_text(c.in), c.out) << c.in.size();

    FakeWindowSystem windows;
    windows.image_paths = {{1, "/usr/bin/" + times("n", 300)}, {2, "/usr/bin/xterm"}};
    windows.windows = {{0x1, 1, true, "long name"}, {0x2, 2, true, times(e_acute, 8 << 20)}};
    const auto apps = list_running_apps(windows);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].process_name, times("n", 256));
    EXPECT_EQ(apps[1].window_title, times(e_acute, 256));
}

}  // namespace
}  // namespace vorlane
