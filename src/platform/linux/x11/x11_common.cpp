#include "platform/linux/x11/x11_common.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

namespace vorlane::x11 {

namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }
int quiet_io_error(Display*) { return 0; }

std::mutex g_lost_mutex;
std::set<Display*> g_lost;

// Called instead of exit() when a connection breaks.
void on_connection_lost(Display* display, void*) {
    std::lock_guard lock(g_lost_mutex);
    g_lost.insert(display);
}

void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(ignore_x_error);
        XSetIOErrorHandler(quiet_io_error);
    });
}

}  // namespace

void DisplayCloser::operator()(Display* display) const {
    if (!display) return;
    XCloseDisplay(display);
    std::lock_guard lock(g_lost_mutex);
    g_lost.erase(display);
}

DisplayPtr open_display() {
    install_error_handler();
    Display* display = XOpenDisplay(nullptr);
    if (display) XSetIOErrorExitHandler(display, on_connection_lost, nullptr);
    return DisplayPtr(display);
}

QueryDisplay::QueryDisplay() {
    static std::mutex mutex;
    // Never closed: threads may still ask while the process exits.
    static auto* shared = new DisplayPtr;
    m_lock = std::unique_lock(mutex);
    if (!*shared || display_lost(shared->get())) *shared = open_display();
    m_display = shared->get();
}

bool display_lost(Display* display) {
    std::lock_guard lock(g_lost_mutex);
    return g_lost.count(display) != 0;
}

Atom intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::optional<Property> get_property(Display* display, Window window, Atom property, bool remove,
                                     std::size_t max_bytes) {
    Property out;
    long offset = 0;  // in 32-bit units
    for (;;) {
        const std::size_t read = out.bytes.size() + out.items.size() * 4;
        if (read >= max_bytes) break;
        const std::size_t left = max_bytes - read;
        const long length = static_cast<long>(std::min<std::size_t>(1 << 20, left / 4 + (left % 4 != 0)));
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        int status = XGetWindowProperty(display, window, property, offset, length, False, AnyPropertyType,
                                        &type, &format, &count, &after, &data);
        if (status != Success || type == None) {
            if (data) XFree(data);
            if (offset == 0) return std::nullopt;
            break;
        }
        out.type = type;
        out.format = format;
        if (format == 32) {
            auto* longs = reinterpret_cast<unsigned long*>(data);
            out.items.insert(out.items.end(), longs, longs + count);
            offset += static_cast<long>(count);
        } else {
            size_t size = count * static_cast<size_t>(format / 8);
            out.bytes.insert(out.bytes.end(), data, data + size);
            offset += static_cast<long>(size / 4);
        }
        XFree(data);
        if (after == 0) break;
    }
    if (out.bytes.size() > max_bytes) out.bytes.resize(max_bytes);
    if (out.items.size() > max_bytes / 4) out.items.resize(max_bytes / 4);
    if (remove) XDeleteProperty(display, window, property);
    return out;
}

std::optional<unsigned long> get_cardinal(Display* display, Window window, const char* name) {
    auto values = get_cardinals(display, window, name);
    if (values.empty()) return std::nullopt;
    return values.front();
}

std::vector<unsigned long> get_cardinals(Display* display, Window window, const char* name) {
    auto prop = get_property(display, window, intern(display, name));
    if (!prop || prop->format != 32) return {};
    return prop->items;
}

std::string window_title(Display* display, Window window) {
    auto prop = get_property(display, window, intern(display, "_NET_WM_NAME"), false, kWindowTitleReadBytes);
    if (!prop || prop->format != 8 || prop->bytes.empty())
        prop = get_property(display, window, XA_WM_NAME, false, kWindowTitleReadBytes);
    if (!prop || prop->format != 8) return {};
    std::string title(prop->bytes.begin(), prop->bytes.end());
    if (auto nul = title.find('\0'); nul != std::string::npos) title.resize(nul);
    return title;
}

std::string process_name_of(long pid) {
    if (pid <= 0) return {};
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec && !exe.empty()) {
        std::string name = exe.filename().string();
        // A replaced executable reads "name (deleted)".
        if (auto cut = name.find(" (deleted)"); cut != std::string::npos) name.resize(cut);
        if (!name.empty()) return name;
    }
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace vorlane::x11
