#pragma once

// Other applications' windows and processes. Windows: GetForegroundWindow,
// GetWindowThreadProcessId, OpenProcess + GetModuleFileNameExW, EnumWindows,
// MonitorFromPoint / GetMonitorInfoW / GetDpiForMonitor, GetCursorPos, SetForegroundWindow.
// Linux (X11): _NET_ACTIVE_WINDOW, _NET_WM_PID -> /proc/PID/exe,
// _NET_CLIENT_LIST in stacking order, the monitor work area, XQueryPointer,
// _NET_ACTIVE_WINDOW requests.
//
// The program's own windows belong to the shell (shell/shell.h): the toolkit
// that owns them must be the only one to move, show or hide them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// A native top-level window handle as a signed 64-bit value (HWND or X11
// window id); 0 means none.
using NativeWindow = std::int64_t;

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct TopLevelWindow {
    NativeWindow handle = 0;
    std::uint32_t process_id = 0;  // 0 when the system gives none
    bool visible = false;          // IsWindowVisible
    std::string title;             // GetWindowTextW, ill-formed UTF-16 replaced
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // The foreground window; 0 when there is none.
    virtual NativeWindow foreground_window() = 0;
    // The process owning a window; 0 when the system gives none.
    virtual std::uint32_t window_process_id(NativeWindow window) = 0;
    virtual std::uint32_t current_process_id() = 0;
    // Full path of the process's image (or at least its file name); empty
    // when the process cannot be opened or queried.
    virtual std::string process_image_path(std::uint32_t process_id) = 0;
    // Every top-level window, top of the Z order first.
    virtual std::vector<TopLevelWindow> top_level_windows() = 0;
    // Work area of the monitor nearest to the point; nullopt when the monitor
    // information cannot be read.
    virtual std::optional<ScreenRect> work_area_near(ScreenPoint point) = 0;
    // How many screen pixels one logical pixel of the program's windows
    // covers on the monitor nearest to the point: 1 at 96 DPI, 1.5 at 144,
    // 2 at 192. The shell sizes its windows by it, so placing them needs it.
    // 1 where the system cannot say.
    virtual double scale_near(ScreenPoint point) {
        (void)point;
        return 1.0;
    }
    // Cursor position in screen pixels; nullopt when it cannot be read.
    virtual std::optional<ScreenPoint> cursor_position() = 0;
    // Whether the handle names a window that still exists (IsWindow; on X11
    // a window the server knows). False for 0 and for handles no window has.
    virtual bool window_exists(NativeWindow window) = 0;
    // SetForegroundWindow; callers that need it to have worked ask
    // foreground_window() afterwards.
    virtual void set_foreground_window(NativeWindow window) = 0;
};

// The platform's adapter (linux/ or win32/).
std::unique_ptr<WindowSystem> make_system_window_system();

}  // namespace vorlane
