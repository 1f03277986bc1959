#pragma once

// Desktop queries over EWMH: the active window and its process, the managed
// client windows, the pointer, monitor work areas, window activation and the
// double-click time from XSETTINGS.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::x11 {

struct ActiveWindow {
    std::uint64_t window = 0;  // 0 when none
    long pid = 0;              // 0 when the window does not say
    std::string process_name;  // executable base name, empty when unknown
};
ActiveWindow active_window();

struct ClientWindow {
    std::uint64_t window = 0;
    long pid = 0;
    std::string process_name;
    std::string title;
};
// Managed top-level windows, top of the stacking order first.
std::vector<ClientWindow> client_windows();

struct Point {
    int x = 0;
    int y = 0;
};
std::optional<Point> pointer_position();

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
// The work area of the monitor nearest to (x, y): the monitor (XRandR) cut by
// the desktop's _NET_WORKAREA. Nothing without a display.
std::optional<Rect> work_area_near(int x, int y);
// The scale GTK gives this program's windows on X11: GDK_SCALE where it is a
// whole number from 1 to 8 (GDK's own rule), else 1.
int window_scale();

// Whether the server knows a window of this id. Ids beyond the 29 bits an
// XID has are none: the protocol would silently cut them to another id.
bool window_exists(std::uint64_t window);

// Asks the window manager to activate `window` and waits (bounded) until it is
// the active window. False when it did not become active in time.
bool activate_window(std::uint64_t window, std::chrono::milliseconds wait = std::chrono::milliseconds(250));

// Net/DoubleClickTime from the XSETTINGS manager, else 400 ms (GTK's default).
std::chrono::milliseconds double_click_time();

// Parses an _XSETTINGS_SETTINGS blob for an integer setting.
std::optional<std::int32_t> xsettings_integer(const std::vector<unsigned char>& blob,
                                              const std::string& name);

}  // namespace vorlane::x11
