#pragma once

// Scripted windows, processes, monitors and cursor; raising another
// application's window is logged.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace vorlane {

enum class WindowActionKind { SetForeground };

struct WindowAction {
    WindowActionKind kind;
    NativeWindow window = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool activate = false;
    bool operator==(const WindowAction&) const = default;
};

class FakeWindowSystem final : public WindowSystem {
public:
    struct Monitor {
        ScreenRect bounds;
        ScreenRect work_area;
        std::uint32_t dpi = 96;
    };

    NativeWindow foreground_window() override { return foreground; }
    std::uint32_t window_process_id(NativeWindow window) override {
        auto it = window_pids.find(window);
        return it == window_pids.end() ? 0 : it->second;
    }
    std::uint32_t current_process_id() override { return own_pid; }
    std::string process_image_path(std::uint32_t process_id) override {
        auto it = image_paths.find(process_id);
        return it == image_paths.end() ? std::string() : it->second;
    }
    std::vector<TopLevelWindow> top_level_windows() override { return windows; }
    std::optional<ScreenRect> work_area_near(ScreenPoint point) override {
        work_area_queries.push_back(point);
        if (monitors.empty()) return work_area;
        return nearest(point).work_area;
    }
    double scale_near(ScreenPoint point) override {
        return (monitors.empty() ? dpi : nearest(point).dpi) / 96.0;
    }
    std::optional<ScreenPoint> cursor_position() override { return cursor; }
    bool window_exists(NativeWindow window) override { return window != 0 && !closed.contains(window); }
    void set_foreground_window(NativeWindow window) override {
        actions.push_back({WindowActionKind::SetForeground, window});
        if (window_exists(window) && !refuses_foreground.contains(window)) foreground = window;
    }

    // The monitor holding the point, else the nearest one; `monitors` must not be empty.
    const Monitor& nearest(ScreenPoint point) const {
        const Monitor* best = nullptr;
        std::int64_t best_distance = 0;
        for (const auto& monitor : monitors) {
            const auto& b = monitor.bounds;
            const std::int64_t dx = point.x < b.left     ? b.left - point.x
                                    : point.x >= b.right ? point.x - b.right + 1
                                                         : 0;
            const std::int64_t dy = point.y < b.top       ? b.top - point.y
                                    : point.y >= b.bottom ? point.y - b.bottom + 1
                                                          : 0;
            const std::int64_t distance = dx * dx + dy * dy;
            if (!best || distance < best_distance) {
                best = &monitor;
                best_distance = distance;
            }
        }
        return *best;
    }

    // Makes `window` of process `pid` (image `path`) the foreground window.
    void focus_app(NativeWindow window, std::uint32_t pid, const std::string& path) {
        foreground = window;
        window_pids[window] = pid;
        image_paths[pid] = path;
    }

    NativeWindow foreground = 0;
    std::map<NativeWindow, std::uint32_t> window_pids;
    std::uint32_t own_pid = 4242;
    std::map<std::uint32_t, std::string> image_paths;
    std::vector<TopLevelWindow> windows;
    // With no monitors listed, every point gets `work_area`.
    std::vector<Monitor> monitors;
    std::optional<ScreenRect> work_area = ScreenRect{0, 0, 1920, 1080};
    // With no monitors listed, every point is on a monitor of this DPI.
    std::uint32_t dpi = 96;
    std::vector<ScreenPoint> work_area_queries;
    std::optional<ScreenPoint> cursor;
    std::vector<WindowAction> actions;
    // Every nonzero handle names a window unless it was closed.
    std::set<NativeWindow> closed;
    // Windows whose activation the system refuses (the foreground stays).
    std::set<NativeWindow> refuses_foreground;
};

}  // namespace vorlane
