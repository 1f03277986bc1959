#pragma once

// Small Xlib helpers shared by the X11 adapters. A connection is used from one
// thread at a time: each adapter's own, or the shared query connection.

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::x11 {

struct DisplayCloser {
    void operator()(Display* display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A new connection to $DISPLAY, or null. Installs, once per process, an error
// handler that ignores protocol errors (windows vanish under us all the time)
// instead of Xlib's default one, which ends the process.
DisplayPtr open_display();

// The process's connection for one-off queries (a property, the pointer, the
// monitors), held by one caller at a time for the guard's life; null without
// a display. It stays open: a new connection and its extensions' set-up cost
// more than the queries, several times over in each capture. Requests that
// select input, send events or wait for them keep their own connection.
class QueryDisplay {
public:
    QueryDisplay();
    Display* get() const { return m_display; }

private:
    std::unique_lock<std::mutex> m_lock;
    Display* m_display = nullptr;
};

// True once the connection broke (the server went away). Xlib then answers
// every call at once without talking to the server; loops over a connection
// must end, and long-lived connections must be opened anew.
bool display_lost(Display* display);

Atom intern(Display* display, const char* name);

// A property as raw items: format-8 data as bytes, format-32 data as 32-bit
// values (Xlib hands those over as longs). Nothing when absent.
struct Property {
    Atom type = 0;
    int format = 0;
    std::vector<unsigned char> bytes;  // format 8 (and 16, as raw bytes)
    std::vector<unsigned long> items;  // format 32
};
// `max_bytes`: reading stops once that much was read (the rest is cut off),
// so another program's huge property costs this one no more than that.
std::optional<Property> get_property(Display* display, Window window, Atom property, bool remove = false,
                                     std::size_t max_bytes = SIZE_MAX);

std::optional<unsigned long> get_cardinal(Display* display, Window window, const char* name);
std::vector<unsigned long> get_cardinals(Display* display, Window window, const char* name);

// _NET_WM_NAME (UTF-8), else WM_NAME.
// At most kWindowTitleReadBytes of it: titles are shown, never parsed.
inline constexpr std::size_t kWindowTitleReadBytes = 64 * 1024;
std::string window_title(Display* display, Window window);

// /proc/<pid>/exe's base name (else /proc/<pid>/comm); empty when unknown.
std::string process_name_of(long pid);

}  // namespace vorlane::x11
