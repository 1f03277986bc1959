#include "platform/linux/x11/x11_selection_reader.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/linux/x11/x11_common.h"

namespace vorlane::x11 {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

bool is_meta_target(const std::string& name) {
    static const char* const meta[] = {"TARGETS",         "MULTIPLE", "TIMESTAMP",
                                       "SAVE_TARGETS",    "DELETE",   "INSERT_SELECTION",
                                       "INSERT_PROPERTY", "INCR",     "_GTK_TEXT_BUFFER_CONTENTS"};
    for (const char* m : meta)
        if (name == m) return true;
    return name.empty();
}

// Waits for the next event on `d` until `deadline`; false on time-out.
bool next_event(Display* d, XEvent& event, SteadyTime deadline) {
    for (;;) {
        if (XPending(d) > 0) {
            XNextEvent(d, &event);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

std::string atom_name(Display* d, Atom atom) {
    if (atom == None) return {};
    char* name = XGetAtomName(d, atom);
    if (!name) return {};
    std::string out = name;
    XFree(name);
    return out;
}

SelectionData to_data(Display* d, const Property& prop) {
    SelectionData data;
    data.type = atom_name(d, prop.type);
    data.format = prop.format;
    if (prop.format == 32) {
        data.bytes.resize(prop.items.size() * 4);
        for (size_t i = 0; i < prop.items.size(); ++i) {
            auto v = static_cast<std::uint32_t>(prop.items[i]);
            std::memcpy(data.bytes.data() + i * 4, &v, 4);
        }
    } else {
        data.bytes.assign(prop.bytes.begin(), prop.bytes.end());
    }
    return data;
}

}  // namespace

struct SelectionReader::Impl {
    DisplayPtr display;
    Window window = None;
    Atom clipboard = None, property = None, incr = None;
    std::chrono::milliseconds timeout{500};
    SteadyTime budget_end;

    SteadyTime deadline_from_now() const {
        return std::min(std::chrono::steady_clock::now() + timeout, budget_end);
    }

    std::optional<Property> convert(Atom target) {
        Display* d = display.get();
        if (std::chrono::steady_clock::now() >= budget_end) return std::nullopt;
        XDeleteProperty(d, window, property);
        XConvertSelection(d, clipboard, target, property, window, CurrentTime);
        XFlush(d);
        auto deadline = deadline_from_now();
        XEvent event;
        for (;;) {
            if (!next_event(d, event, deadline)) return std::nullopt;
            if (event.type == SelectionNotify && event.xselection.requestor == window &&
                event.xselection.target == target)
                break;
        }
        if (event.xselection.property == None) return std::nullopt;
        auto prop = get_property(d, window, property, /*remove=*/true);
        if (!prop || prop->type != incr) return prop;
        // Incremental transfer: each deletion asks the owner for the next
        // chunk; an empty chunk ends it.
        Property whole;
        bool first = true;
        for (;;) {
            deadline = deadline_from_now();
            bool got = false;
            while (!got) {
                if (!next_event(d, event, deadline)) return std::nullopt;
                got = event.type == PropertyNotify && event.xproperty.window == window &&
                      event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
            }
            auto chunk = get_property(d, window, property, /*remove=*/true);
            XFlush(d);
            if (!chunk) return std::nullopt;
            if (first) {
                whole.type = chunk->type;
                whole.format = chunk->format;
                first = false;
            }
            if (chunk->bytes.empty() && chunk->items.empty()) return whole;
            whole.bytes.insert(whole.bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
            whole.items.insert(whole.items.end(), chunk->items.begin(), chunk->items.end());
            if (whole.bytes.size() + whole.items.size() * 4 > kMaxSelectionBytes) return std::nullopt;
        }
    }
};

SelectionReader::~SelectionReader() {
    if (m_impl && m_impl->display && m_impl->window != None)
        XDestroyWindow(m_impl->display.get(), m_impl->window);
}

std::unique_ptr<SelectionReader> SelectionReader::open(std::chrono::milliseconds timeout,
                                                       const char* selection,
                                                       std::chrono::milliseconds budget) {
    auto impl = std::make_unique<Impl>();
    impl->display = open_display();
    if (!impl->display) return nullptr;
    Display* d = impl->display.get();
    impl->timeout = timeout;
    impl->budget_end = std::chrono::steady_clock::now() + budget;
    impl->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, impl->window, PropertyChangeMask);
    impl->clipboard = intern(d, selection);
    impl->property = intern(d, "VORLANE_SELECTION");
    impl->incr = intern(d, "INCR");
    std::unique_ptr<SelectionReader> reader(new SelectionReader());
    reader->m_impl = std::move(impl);
    return reader;
}

std::vector<std::string> SelectionReader::targets() {
    std::vector<std::string> out;
    Display* d = m_impl->display.get();
    auto prop = m_impl->convert(intern(d, "TARGETS"));
    if (!prop || prop->format != 32 || prop->items.empty()) return out;
    // All names in one round trip, duplicates dropped as they come: an owner
    // offering tens of thousands of targets costs one request, not one each.
    std::vector<Atom> atoms;
    std::unordered_set<Atom> seen;
    for (unsigned long item : prop->items) {
        const auto atom = static_cast<Atom>(item);
        if (atom != None && seen.insert(atom).second) atoms.push_back(atom);
    }
    std::vector<char*> names(atoms.size(), nullptr);
    // A bad atom fails the whole batch; then each name alone.
    const bool batch = XGetAtomNames(d, atoms.data(), static_cast<int>(atoms.size()), names.data()) != 0;
    for (size_t i = 0; i < atoms.size(); ++i) {
        std::string name =
            batch ? (names[i] ? std::string(names[i]) : std::string()) : atom_name(d, atoms[i]);
        if (batch && names[i]) XFree(names[i]);
        if (!is_meta_target(name)) out.push_back(std::move(name));
    }
    return out;
}

std::optional<SelectionData> SelectionReader::read(const std::string& target) {
    Display* d = m_impl->display.get();
    auto prop = m_impl->convert(intern(d, target.c_str()));
    if (!prop) return std::nullopt;
    auto data = to_data(d, *prop);
    if (data.bytes.size() > kMaxSelectionBytes) return std::nullopt;
    return data;
}

std::optional<std::string> SelectionReader::read_text() {
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
        if (auto data = read(target); data && data->format == 8) return data->bytes;
    }
    auto latin = read("STRING");
    if (!latin || latin->format != 8) return std::nullopt;
    std::string out;
    for (unsigned char c : latin->bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace vorlane::x11
