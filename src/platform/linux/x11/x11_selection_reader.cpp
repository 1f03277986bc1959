#include "platform/linux/x11/x11_selection_reader.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <numeric>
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

bool is_text_target(const std::string& name) {
    return name == "UTF8_STRING" || name == "STRING" || name == "TEXT" || name == "COMPOUND_TEXT" ||
           name.starts_with("text/plain");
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
    bool timed_out = false;

    // A transfer that keeps coming in (each chunk within `timeout`) may run
    // past the budget, up to this: tens of MiB take seconds on a busy machine.
    SteadyTime transfer_end;

    SteadyTime deadline_from_now(bool transferring = false) const {
        return std::min(std::chrono::steady_clock::now() + timeout, transferring ? transfer_end : budget_end);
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
            if (!next_event(d, event, deadline)) {
                timed_out = true;
                return std::nullopt;
            }
            if (event.type == SelectionNotify && event.xselection.requestor == window &&
                event.xselection.target == target)
                break;
        }
        if (event.xselection.property == None) return std::nullopt;
        auto prop = get_property(d, window, property, /*remove=*/true);
        if (!prop || prop->type != incr) return prop;
        return read_incr(property);
    }

    // Incremental transfer: each deletion asks the owner for the next chunk;
    // an empty chunk ends it.
    std::optional<Property> read_incr(Atom property) {
        Display* d = display.get();
        XEvent event;
        SteadyTime deadline;
        Property whole;
        bool first = true;
        for (;;) {
            deadline = deadline_from_now(true);
            bool got = false;
            while (!got) {
                if (!next_event(d, event, deadline)) {
                    timed_out = true;
                    return std::nullopt;
                }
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
    impl->transfer_end = impl->budget_end + std::chrono::seconds(10);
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

bool SelectionReader::answered_in_time() const { return !m_impl->timed_out; }

std::vector<std::optional<SelectionData>> SelectionReader::read_many(const std::vector<std::string>& targets,
                                                                     bool& complete) {
    constexpr size_t kInFlight = 32;
    Impl& impl = *m_impl;
    Display* d = impl.display.get();
    std::vector<std::optional<SelectionData>> out(targets.size());
    std::vector<char*> names;
    for (const auto& t : targets) names.push_back(const_cast<char*>(t.c_str()));
    std::vector<Atom> atoms(targets.size(), None);
    if (!names.empty()) XInternAtoms(d, names.data(), static_cast<int>(names.size()), False, atoms.data());
    std::vector<std::string> slot_names;
    std::vector<char*> slot_ptrs;
    for (size_t i = 0; i < kInFlight; ++i) slot_names.push_back("VORLANE_SELECTION_" + std::to_string(i));
    for (auto& n : slot_names) slot_ptrs.push_back(n.data());
    std::vector<Atom> slots(kInFlight, None);
    XInternAtoms(d, slot_ptrs.data(), static_cast<int>(kInFlight), False, slots.data());

    // Each request has a property of its own; an incremental answer keeps it
    // until its last chunk has come.
    struct Pending {
        size_t index;
        Atom property;
        bool incremental = false;
        Property whole;
    };
    std::vector<Pending> pending;  // at most kInFlight
    std::vector<Atom> free_slots(slots.rbegin(), slots.rend());
    // The text forms are asked for first: an owner too slow or crowded to
    // answer everything in time still gives the text back to a swap.
    std::vector<size_t> order(targets.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_partition(order.begin(), order.end(), [&](size_t i) { return is_text_target(targets[i]); });
    size_t next = 0;
    SteadyTime deadline = impl.deadline_from_now();
    while (next < targets.size() || !pending.empty()) {
        while (next < targets.size() && !free_slots.empty()) {
            const Atom property = free_slots.back();
            free_slots.pop_back();
            XDeleteProperty(d, impl.window, property);
            const size_t index = order[next++];
            XConvertSelection(d, impl.clipboard, atoms[index], property, impl.window, CurrentTime);
            pending.push_back({index, property});
        }
        XFlush(d);
        XEvent event;
        const bool transferring =
            std::any_of(pending.begin(), pending.end(), [](const Pending& p) { return p.incremental; });
        if (std::chrono::steady_clock::now() >= (transferring ? impl.transfer_end : impl.budget_end) ||
            !next_event(d, event, deadline)) {
            impl.timed_out = true;
            break;
        }
        std::vector<Pending>::iterator it = pending.end();
        if (event.type == SelectionNotify && event.xselection.requestor == impl.window) {
            it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) {
                return !p.incremental && atoms[p.index] == event.xselection.target;
            });
            if (it == pending.end()) continue;
            bool finished = true;
            if (event.xselection.property != None) {
                auto prop = get_property(d, impl.window, it->property, /*remove=*/true);
                if (prop && prop->type == impl.incr) {
                    it->incremental = true;  // the deletion asked for the first chunk
                    finished = false;
                } else if (prop) {
                    out[it->index] = to_data(d, *prop);
                }
            }
            if (finished) {
                free_slots.push_back(it->property);
                pending.erase(it);
            }
        } else if (event.type == PropertyNotify && event.xproperty.window == impl.window &&
                   event.xproperty.state == PropertyNewValue) {
            it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) {
                return p.incremental && p.property == event.xproperty.atom;
            });
            if (it == pending.end()) continue;
            auto chunk = get_property(d, impl.window, it->property, /*remove=*/true);
            if (!chunk) {
                pending.erase(it);  // its property is not used again: stray chunks may follow
                continue;
            }
            if (it->whole.format == 0) {
                it->whole.type = chunk->type;
                it->whole.format = chunk->format;
            }
            if (chunk->bytes.empty() && chunk->items.empty()) {
                out[it->index] = to_data(d, it->whole);
                free_slots.push_back(it->property);
                pending.erase(it);
            } else {
                it->whole.bytes.insert(it->whole.bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
                it->whole.items.insert(it->whole.items.end(), chunk->items.begin(), chunk->items.end());
                if (it->whole.bytes.size() + it->whole.items.size() * 4 > kMaxSelectionBytes)
                    pending.erase(it);
            }
        } else {
            continue;
        }
        // Each answer restarts the wait for the next.
        deadline = impl.deadline_from_now(
            std::any_of(pending.begin(), pending.end(), [](const Pending& p) { return p.incremental; }));
    }
    for (auto& data : out)
        if (data && data->bytes.size() > kMaxSelectionBytes) data.reset();
    complete = !impl.timed_out;
    return out;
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
