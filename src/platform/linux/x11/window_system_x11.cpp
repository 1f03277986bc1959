// The window-system port over EWMH and Xlib.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/linux/x11/x11_common.h"
#include "platform/linux/x11/x11_desktop.h"
#include "platform/window_system.h"

namespace vorlane {

namespace {

class X11WindowSystem final : public WindowSystem {
public:
    NativeWindow foreground_window() override {
        return static_cast<NativeWindow>(x11::active_window().window);
    }

    std::uint32_t window_process_id(NativeWindow window) override {
        const x11::QueryDisplay query;
        Display* display = query.get();
        if (!display || window == 0) return 0;
        auto pid = x11::get_cardinal(display, static_cast<Window>(window), "_NET_WM_PID");
        return pid ? static_cast<std::uint32_t>(*pid) : 0;
    }

    std::uint32_t current_process_id() override { return static_cast<std::uint32_t>(getpid()); }

    std::string process_image_path(std::uint32_t process_id) override {
        return x11::process_name_of(static_cast<long>(process_id));
    }

    std::vector<TopLevelWindow> top_level_windows() override {
        std::vector<TopLevelWindow> out;
        for (const auto& client : x11::client_windows()) {
            TopLevelWindow window;
            window.handle = static_cast<NativeWindow>(client.window);
            window.process_id = static_cast<std::uint32_t>(client.pid);
            window.visible = true;  // managed clients; minimised ones count as shown, as on Windows
            window.title = client.title;
            out.push_back(std::move(window));
        }
        return out;
    }

    std::optional<ScreenRect> work_area_near(ScreenPoint point) override {
        auto area = x11::work_area_near(point.x, point.y);
        if (!area) return std::nullopt;
        return ScreenRect{area->left, area->top, area->right, area->bottom};
    }

    double scale_near(ScreenPoint) override { return x11::window_scale(); }

    std::optional<ScreenPoint> cursor_position() override {
        auto p = x11::pointer_position();
        if (!p) return std::nullopt;
        return ScreenPoint{p->x, p->y};
    }

    bool window_exists(NativeWindow window) override {
        return x11::window_exists(static_cast<std::uint64_t>(window));
    }

    // The window manager activates asynchronously, and the swap pastes only
    // into the window that is in front: a busy desktop gets a second to do it.
    void set_foreground_window(NativeWindow window) override {
        x11::activate_window(static_cast<std::uint64_t>(window), std::chrono::seconds(1));
    }
};

}  // namespace

std::unique_ptr<WindowSystem> make_system_window_system() { return std::make_unique<X11WindowSystem>(); }

}  // namespace vorlane
