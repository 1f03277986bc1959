#include "platform/linux/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/linux/x11/x11_common.h"

namespace vorlane::x11 {

namespace {

long window_pid(Display* display, Window window) {
    auto pid = get_cardinal(display, window, "_NET_WM_PID");
    return pid ? static_cast<long>(*pid) : 0;
}

Window current_active(Display* display) {
    auto active = get_cardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    return active ? static_cast<Window>(*active) : None;
}

}  // namespace

ActiveWindow active_window() {
    ActiveWindow out;
    const QueryDisplay query;
    Display* display = query.get();
    if (!display) return out;
    Window window = current_active(display);
    if (window == None) return out;
    out.window = window;
    out.pid = window_pid(display, window);
    out.process_name = process_name_of(out.pid);
    return out;
}

std::vector<ClientWindow> client_windows() {
    std::vector<ClientWindow> out;
    {
        const QueryDisplay query;
        Display* display = query.get();
        if (!display) return out;
        Window root = DefaultRootWindow(display);
        auto stacking = get_cardinals(display, root, "_NET_CLIENT_LIST_STACKING");
        if (stacking.empty()) {
            stacking = get_cardinals(display, root, "_NET_CLIENT_LIST");
        }
        // The stacking list runs bottom to top.
        std::reverse(stacking.begin(), stacking.end());
        for (unsigned long id : stacking) {
            ClientWindow client;
            client.window = id;
            client.pid = window_pid(display, id);
            client.title = window_title(display, id);
            out.push_back(std::move(client));
        }
    }
    // Read from /proc with the shared connection free: a capture may be waiting for it.
    for (auto& client : out) client.process_name = process_name_of(client.pid);
    return out;
}

std::optional<Point> pointer_position() {
    const QueryDisplay query;
    Display* display = query.get();
    if (!display) return std::nullopt;
    Window root_return = None, child = None;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root_return, &child, &root_x, &root_y, &win_x,
                       &win_y, &mask))
        return std::nullopt;
    return Point{root_x, root_y};
}

std::optional<Rect> work_area_near(int x, int y) {
    const QueryDisplay query;
    Display* d = query.get();
    if (!d) return std::nullopt;
    Window root = DefaultRootWindow(d);
    std::vector<Rect> monitors;
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(d, root, True, &count)) {
        for (int i = 0; i < count; ++i)
            monitors.push_back(
                Rect{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height});
        XRRFreeMonitors(info);
    }
    if (monitors.empty()) {
        // Asked of the server: the size the connection was opened with may
        // be long out of date.
        Window ignored = None;
        int at_x = 0, at_y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(d, root, &ignored, &at_x, &at_y, &width, &height, &border, &depth))
            return std::nullopt;
        monitors.push_back(Rect{0, 0, static_cast<int>(width), static_cast<int>(height)});
    }
    // Nearest monitor: the one containing the point, else the least distance.
    const Rect* best = &monitors.front();
    long best_distance = LONG_MAX;
    for (const Rect& m : monitors) {
        long dx = x < m.left ? m.left - x : (x >= m.right ? x - m.right + 1 : 0);
        long dy = y < m.top ? m.top - y : (y >= m.bottom ? y - m.bottom + 1 : 0);
        long distance = dx * dx + dy * dy;
        if (distance < best_distance) {
            best_distance = distance;
            best = &m;
        }
    }
    Rect area = *best;
    auto work = get_cardinals(d, root, "_NET_WORKAREA");
    if (work.size() >= 4) {
        size_t desktop = get_cardinal(d, root, "_NET_CURRENT_DESKTOP").value_or(0);
        if (work.size() < (desktop + 1) * 4) desktop = 0;
        const long left = static_cast<long>(work[desktop * 4]);
        const long top = static_cast<long>(work[desktop * 4 + 1]);
        const long right = left + static_cast<long>(work[desktop * 4 + 2]);
        const long bottom = top + static_cast<long>(work[desktop * 4 + 3]);
        Rect cut{std::max<int>(area.left, static_cast<int>(left)),
                 std::max<int>(area.top, static_cast<int>(top)),
                 std::min<int>(area.right, static_cast<int>(right)),
                 std::min<int>(area.bottom, static_cast<int>(bottom))};
        // The desktop-wide work area spans all monitors; keep the monitor when they do not meet.
        if (cut.left < cut.right && cut.top < cut.bottom) area = cut;
    }
    return area;
}

int window_scale() {
    const char* text = std::getenv("GDK_SCALE");
    if (!text || !*text) return 1;
    char* end = nullptr;
    const long scale = std::strtol(text, &end, 10);
    return *end == '\0' && scale >= 1 && scale <= 8 ? static_cast<int>(scale) : 1;
}

bool window_exists(std::uint64_t window) {
    constexpr std::uint64_t kXidMask = 0x1FFFFFFF;
    if (window == 0 || (window & ~kXidMask) != 0) return false;
    const QueryDisplay query;
    Display* display = query.get();
    if (!display) return false;
    // A request with a reply: Xlib answers 0 when the server sent BadWindow.
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0;
}

bool activate_window(std::uint64_t window, std::chrono::milliseconds wait) {
    auto display = open_display();
    if (!display || window == 0) return false;
    Display* d = display.get();
    Window root = DefaultRootWindow(d);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = intern(d, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager-like tool: window managers honour it
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(d, static_cast<Window>(window));
    XFlush(d);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (current_active(d) == static_cast<Window>(window)) {
            // Keyboard focus follows activation a moment later.
            Window focus = None;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            if (focus != None && focus != PointerRoot) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<std::int32_t> xsettings_integer(const std::vector<unsigned char>& blob,
                                              const std::string& name) {
    if (blob.size() < 12) return std::nullopt;
    const bool big_endian = blob[0] != 0;  // MSBFirst = 1
    auto u16 = [&](size_t at) -> std::uint32_t {
        return big_endian ? (std::uint32_t(blob[at]) << 8) | blob[at + 1]
                          : (std::uint32_t(blob[at + 1]) << 8) | blob[at];
    };
    auto u32 = [&](size_t at) -> std::uint32_t {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(blob[at + (big_endian ? 3 - i : i)]) << (8 * i);
        return v;
    };
    auto pad4 = [](size_t n) { return (n + 3) & ~size_t(3); };
    const std::uint32_t count = u32(8);
    size_t at = 12;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 4 > blob.size()) return std::nullopt;
        const unsigned type = blob[at];
        const size_t name_len = u16(at + 2);
        at += 4;
        if (at + pad4(name_len) + 4 > blob.size()) return std::nullopt;
        std::string setting(reinterpret_cast<const char*>(blob.data() + at), name_len);
        at += pad4(name_len) + 4;  // name, last-change serial
        switch (type) {
            case 0:  // integer
                if (at + 4 > blob.size()) return std::nullopt;
                if (setting == name) return static_cast<std::int32_t>(u32(at));
                at += 4;
                break;
            case 1: {  // string
                if (at + 4 > blob.size()) return std::nullopt;
                at += 4 + pad4(u32(at));
                break;
            }
            case 2:  // colour
                at += 8;
                break;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::chrono::milliseconds double_click_time() {
    constexpr std::chrono::milliseconds fallback(400);
    auto display = open_display();
    if (!display) return fallback;
    Display* d = display.get();
    std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(d));
    Window owner = XGetSelectionOwner(d, intern(d, selection.c_str()));
    if (owner == None) return fallback;
    auto prop = get_property(d, owner, intern(d, "_XSETTINGS_SETTINGS"));
    if (!prop || prop->format != 8) return fallback;
    auto value = xsettings_integer(prop->bytes, "Net/DoubleClickTime");
    if (!value || *value <= 0) return fallback;
    return std::chrono::milliseconds(*value);
}

}  // namespace vorlane::x11
