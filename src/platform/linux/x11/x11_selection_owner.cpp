#include "platform/linux/x11/x11_selection_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/linux/x11/x11_common.h"

namespace vorlane::x11 {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

constexpr std::int64_t kFreshContentMs = 1000;
constexpr std::int64_t kPasteGraceMs = 400;
// Requestors fetching large content piece by piece at the same time. Each
// shares the one copy we serve; a requestor beyond the bound is refused, one
// that takes no piece for this long is dropped.
constexpr std::size_t kMaxTransfers = 8;
constexpr auto kTransferStall = std::chrono::seconds(5);

}  // namespace

struct SelectionOwner::Impl {
    SelectionOwner* self = nullptr;
    DisplayPtr display;
    Window window = None;
    Atom clipboard = None, targets = None, multiple = None, timestamp = None, incr = None, atom_pair = None,
         stamp_property = None;
    int xfixes_event = 0;
    Atom primary = None;
    int xi_opcode = -1;  // -1: no XInput2, presses are not seen
    // Server times of the last PRIMARY owner change (0: no owner) and of the
    // last pointer press.
    std::atomic<Time> primary_set{0};
    std::atomic<Time> last_press{0};
    std::atomic<bool> primary_owned{false};
    int wake[2] = {-1, -1};
    size_t incr_threshold = 256 * 1024;
    size_t chunk_size = 64 * 1024;

    // Hand-over of one publish request to the thread.
    std::mutex publish_mutex;  // one publisher at a time
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<std::vector<SelectionItem>> request;
    bool request_done = false;
    bool request_ok = false;
    // Hand-over to a clipboard manager (SAVE_TARGETS) before the process ends.
    bool handover_requested = false;
    bool handover_done = false;
    bool handover_started = false;
    bool handover_saved = false;  // the manager answered that it keeps the content
    SteadyTime handover_deadline;

    // Whether anyone has fetched the content we published last (a paste
    // fetches it some time after the key press) and when we published it.
    std::atomic<bool> served{true};
    std::atomic<std::int64_t> published_at_ms{0};
    // Fetches of paste text, guarded by `mutex`, signalled through `cv`.
    std::uint64_t paste_fetches = 0;

    // The thread's own state. Items are shared with the transfers that are
    // still sending them, so replaced content lives only as long as those.
    std::vector<std::shared_ptr<const SelectionItem>> content;
    std::vector<Atom> content_atoms;
    Time owned_since = CurrentTime;
    bool owning = false;

    struct Transfer {
        Window requestor;
        Atom property;
        Atom type;
        std::shared_ptr<const SelectionItem> item;
        size_t offset = 0;
        SteadyTime expires;
    };
    std::vector<Transfer> transfers;

    // A server timestamp for taking the selection (bounded; CurrentTime if
    // the server does not answer in time).
    Time server_time() {
        Display* d = display.get();
        XChangeProperty(d, window, stamp_property, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XFlush(d);
        struct Match {
            Window window;
            Atom atom;
        } match{window, stamp_property};
        auto matches = [](Display*, XEvent* e, XPointer arg) -> Bool {
            auto* m = reinterpret_cast<Match*>(arg);
            return e->type == PropertyNotify && e->xproperty.window == m->window &&
                   e->xproperty.atom == m->atom;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        XEvent event;
        while (!display_lost(d)) {
            if (XCheckIfEvent(d, &event, matches, reinterpret_cast<XPointer>(&match)))
                return event.xproperty.time;
            if (std::chrono::steady_clock::now() >= deadline) break;
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 10);
        }
        return CurrentTime;
    }

    bool do_publish(std::vector<SelectionItem> items) {
        Display* d = display.get();
        Time now = server_time();
        XSetSelectionOwner(d, clipboard, window, now);
        if (XGetSelectionOwner(d, clipboard) != window) return false;
        content.clear();
        for (auto& item : items) content.push_back(std::make_shared<const SelectionItem>(std::move(item)));
        // One round trip for all the names, however many targets there are.
        std::vector<char*> names;
        for (const auto& item : content) names.push_back(const_cast<char*>(item->target.c_str()));
        content_atoms.assign(names.size(), None);
        if (!names.empty())
            XInternAtoms(d, names.data(), static_cast<int>(names.size()), False, content_atoms.data());
        owned_since = now;
        owning = true;
        served = false;
        published_at_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
        self->m_sequence.fetch_add(1);
        return true;
    }

    void put(Window requestor, Atom property, Atom type, int format, const std::string& bytes) {
        Display* d = display.get();
        if (format == 32) {
            std::vector<long> items(bytes.size() / 4);
            for (size_t i = 0; i < items.size(); ++i) {
                std::uint32_t v = 0;
                std::memcpy(&v, bytes.data() + i * 4, 4);
                items[i] = static_cast<long>(v);
            }
            XChangeProperty(d, requestor, property, type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(items.data()),
                            static_cast<int>(items.size()));
            return;
        }
        const int unit = format == 16 ? 2 : 1;
        XChangeProperty(d, requestor, property, type, format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size() / static_cast<size_t>(unit)));
    }

    bool serve_target(Window requestor, Atom target, Atom property, bool nested) {
        Display* d = display.get();
        if (target == targets) {
            std::vector<long> list{static_cast<long>(targets), static_cast<long>(multiple),
                                   static_cast<long>(timestamp)};
            for (Atom a : content_atoms) list.push_back(static_cast<long>(a));
            XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()),
                            static_cast<int>(list.size()));
            return true;
        }
        if (target == timestamp) {
            long stamp = static_cast<long>(owned_since);
            XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&stamp), 1);
            return true;
        }
        if (target == multiple) {
            if (nested) return false;
            auto pairs = get_property(d, requestor, property);
            if (!pairs || pairs->format != 32) return false;
            std::vector<long> answer(pairs->items.begin(), pairs->items.end());
            for (size_t i = 0; i + 1 < answer.size(); i += 2) {
                if (!serve_target(requestor, static_cast<Atom>(answer[i]), static_cast<Atom>(answer[i + 1]),
                                  true))
                    answer[i] = None;
            }
            XChangeProperty(d, requestor, property, atom_pair, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(answer.data()),
                            static_cast<int>(answer.size()));
            return true;
        }
        for (size_t i = 0; i < content.size(); ++i) {
            if (content_atoms[i] != target) continue;
            const SelectionData& data = content[i]->data;
            Atom type = intern(d, data.type.empty() ? content[i]->target.c_str() : data.type.c_str());
            if (data.format != 32 && data.bytes.size() > incr_threshold && !nested) {
                if (transfers.size() >= kMaxTransfers) return false;
                XSelectInput(d, requestor, PropertyChangeMask);
                long size = static_cast<long>(data.bytes.size());
                XChangeProperty(d, requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                transfers.push_back(Transfer{requestor, property, type, content[i], 0,
                                             std::chrono::steady_clock::now() + kTransferStall});
            } else {
                put(requestor, property, type, data.format, data.bytes);
            }
            served = true;
            if (content[i]->paste_text) {
                std::lock_guard lock(mutex);
                ++paste_fetches;
                cv.notify_all();
            }
            return true;
        }
        return false;
    }

    void on_request(const XSelectionRequestEvent& request_event) {
        Display* d = display.get();
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = request_event.requestor;
        reply.selection = request_event.selection;
        reply.target = request_event.target;
        reply.time = request_event.time;
        reply.property = None;
        const Atom property = request_event.property != None ? request_event.property : request_event.target;
        const bool in_time = request_event.time == CurrentTime || request_event.time >= owned_since;
        if (owning && request_event.selection == clipboard && in_time &&
            serve_target(request_event.requestor, request_event.target, property, false))
            reply.property = property;
        XSendEvent(d, request_event.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }

    void on_property_deleted(const XPropertyEvent& event) {
        for (auto it = transfers.begin(); it != transfers.end(); ++it) {
            if (it->requestor != event.window || it->property != event.atom) continue;
            const SelectionData& data = it->item->data;
            const size_t n = std::min(chunk_size, data.bytes.size() - it->offset);
            put(it->requestor, it->property, it->type, data.format, data.bytes.substr(it->offset, n));
            it->offset += n;
            it->expires = std::chrono::steady_clock::now() + kTransferStall;
            XFlush(display.get());
            if (n == 0)  // the empty chunk that ends the transfer is out
                finish(it);
            return;
        }
    }

    void finish(std::vector<Transfer>::iterator it) {
        Window requestor = it->requestor;
        transfers.erase(it);
        bool more = std::any_of(transfers.begin(), transfers.end(),
                                [&](const Transfer& t) { return t.requestor == requestor; });
        if (!more) XSelectInput(display.get(), requestor, NoEventMask);
    }

    // Asks the clipboard manager to keep our content (ICCCM SAVE_TARGETS);
    // without one, or when we own nothing, there is nothing to do.
    void start_handover() {
        Display* d = display.get();
        const Atom manager = intern(d, "CLIPBOARD_MANAGER");
        if (!owning || XGetSelectionOwner(d, manager) == None || XGetSelectionOwner(d, clipboard) != window) {
            end_handover(false);
            return;
        }
        const Atom property = intern(d, "VORLANE_SAVE_TARGETS");
        std::vector<long> list(content_atoms.begin(), content_atoms.end());
        XChangeProperty(d, window, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        XConvertSelection(d, manager, intern(d, "SAVE_TARGETS"), property, window, CurrentTime);
        XFlush(d);
        handover_started = true;
        handover_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    }

    void end_handover(bool saved) {
        std::lock_guard lock(mutex);
        handover_started = false;
        handover_done = true;
        handover_saved = saved;
        cv.notify_all();
    }

    void handle(XEvent& event) {
        if (event.type == GenericEvent && event.xcookie.extension == xi_opcode) {
            if (XGetEventData(display.get(), &event.xcookie)) {
                if (event.xcookie.evtype == XI_RawButtonPress)
                    last_press = static_cast<XIRawEvent*>(event.xcookie.data)->time;
                XFreeEventData(display.get(), &event.xcookie);
            }
            return;
        }
        if (event.type == xfixes_event + XFixesSelectionNotify) {
            auto* notify = reinterpret_cast<XFixesSelectionNotifyEvent*>(&event);
            if (notify->selection == primary) {
                primary_owned = notify->owner != None && notify->subtype == XFixesSetSelectionOwnerNotify;
                primary_set = notify->selection_timestamp;
                return;
            }
            // Our own publishes were counted when they happened.
            if (notify->selection == clipboard && notify->owner != window) self->m_sequence.fetch_add(1);
            return;
        }
        switch (event.type) {
            case SelectionNotify:
                if (handover_started &&
                    event.xselection.selection == intern(display.get(), "CLIPBOARD_MANAGER"))
                    end_handover(event.xselection.property != None);
                break;
            case SelectionRequest:
                on_request(event.xselectionrequest);
                break;
            case SelectionClear:
                if (event.xselectionclear.selection == clipboard) {
                    owning = false;
                    served = true;
                    content.clear();
                    content_atoms.clear();
                }
                break;
            case PropertyNotify:
                if (event.xproperty.state == PropertyDelete && event.xproperty.window != window)
                    on_property_deleted(event.xproperty);
                break;
            default:
                break;
        }
    }

    void run() {
        Display* d = display.get();
        while (!display_lost(d)) {
            while (XPending(d) > 0) {
                XEvent event;
                XNextEvent(d, &event);
                handle(event);
            }
            std::optional<std::vector<SelectionItem>> items;
            {
                std::lock_guard lock(mutex);
                if (request && !request_done) items = std::move(request);
            }
            bool begin_handover = false;
            {
                std::lock_guard lock(mutex);
                begin_handover = handover_requested && !handover_started && !handover_done;
            }
            if (begin_handover) start_handover();
            if (handover_started && std::chrono::steady_clock::now() >= handover_deadline)
                end_handover(false);
            if (items) {
                bool ok = do_publish(std::move(*items));
                std::lock_guard lock(mutex);
                request.reset();
                request_ok = ok;
                request_done = true;
                cv.notify_all();
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto it = transfers.begin(); it != transfers.end();) {
                if (it->expires < now) {
                    finish(it);
                    it = transfers.begin();
                } else {
                    ++it;
                }
            }
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake[0], POLLIN, 0}};
            poll(fds, 2, transfers.empty() && !handover_started ? -1 : 100);
            if (fds[0].revents & (POLLHUP | POLLERR)) XPending(d);  // lets Xlib notice the broken connection
            if (fds[1].revents & POLLIN) {
                char buffer[64];
                while (::read(wake[0], buffer, sizeof buffer) > 0) {
                }
            }
        }
    }
};

namespace {
std::atomic<SelectionOwner*> g_exit_owner{nullptr};
SelectionOwner* owner_for_exit() { return g_exit_owner.load(); }
}  // namespace

SelectionOwner* SelectionOwner::instance() {
    static std::mutex mutex;
    static SelectionOwner* owner = nullptr;
    std::lock_guard lock(mutex);
    // A new server (the old one went away) needs a new owner; the old one's
    // thread has ended.
    if (owner && !display_lost(owner->m_impl->display.get())) return owner;
    owner = []() -> SelectionOwner* {
        auto display = open_display();
        if (!display) return nullptr;
        Display* d = display.get();
        int event_base = 0, error_base = 0;
        if (!XFixesQueryExtension(d, &event_base, &error_base)) return nullptr;
        // Lives for the whole process, like the selection it serves.
        auto* impl = new Impl();
        auto* self = new SelectionOwner();
        self->m_impl = impl;
        impl->self = self;
        impl->xfixes_event = event_base;
        impl->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, impl->window, PropertyChangeMask);
        impl->clipboard = intern(d, "CLIPBOARD");
        impl->targets = intern(d, "TARGETS");
        impl->multiple = intern(d, "MULTIPLE");
        impl->timestamp = intern(d, "TIMESTAMP");
        impl->incr = intern(d, "INCR");
        impl->atom_pair = intern(d, "ATOM_PAIR");
        impl->stamp_property = intern(d, "VORLANE_TIMESTAMP");
        long max_request = XExtendedMaxRequestSize(d) ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
        impl->incr_threshold =
            std::min<size_t>(impl->incr_threshold, static_cast<size_t>(max_request) * 4 - 4096);
        impl->chunk_size = std::min(impl->chunk_size, impl->incr_threshold);
        XFixesSelectSelectionInput(d, DefaultRootWindow(d), impl->clipboard,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        // PRIMARY's owner changes and every pointer press, to tell whether
        // the highlighted text is still highlighted.
        impl->primary = intern(d, "PRIMARY");
        impl->primary_owned = XGetSelectionOwner(d, impl->primary) != None;
        XFixesSelectSelectionInput(d, DefaultRootWindow(d), impl->primary,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        int xi_event = 0, xi_error = 0, major = 2, minor = 0;
        if (XQueryExtension(d, "XInputExtension", &impl->xi_opcode, &xi_event, &xi_error) &&
            XIQueryVersion(d, &major, &minor) == Success) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_RawButtonPress);
            XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
            XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
        } else {
            impl->xi_opcode = -1;
        }
        XSync(d, False);
        if (pipe2(impl->wake, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
        impl->display = std::move(display);
        std::thread([impl] {
            pthread_setname_np(pthread_self(), "vorlane-x11-clip");
            impl->run();
        }).detach();
        // What we own vanishes with the process: hand it to the clipboard
        // manager, if the desktop runs one, on the way out.
        static bool registered = false;
        if (!registered) {
            registered = true;
            // The desktop program ends with a quick exit (its threads still
            // run), so the hand-over runs on both ways out.
            auto hand_over_on_exit = [] {
                if (SelectionOwner* current = owner_for_exit()) (void)current->hand_over();
            };
            std::atexit(hand_over_on_exit);
            std::at_quick_exit(hand_over_on_exit);
        }
        return self;
    }();
    g_exit_owner = owner;
    return owner;
}

bool SelectionOwner::hand_over() {
    Impl* impl = m_impl;
    if (display_lost(impl->display.get())) return false;
    std::unique_lock lock(impl->mutex);
    impl->handover_requested = true;
    char byte = 1;
    if (::write(impl->wake[1], &byte, 1) < 0) {
        // A full pipe already wakes the thread.
    }
    return impl->cv.wait_for(lock, std::chrono::seconds(2), [&] { return impl->handover_done; }) &&
           impl->handover_saved;
}

bool SelectionOwner::primary_is_fresh() const {
    if (!m_impl->primary_owned) return false;
    if (m_impl->xi_opcode < 0) return true;
    // Both are server times; a press and a set in the same millisecond count
    // as the set coming after (a double-click sets it at once).
    return m_impl->primary_set.load() >= m_impl->last_press.load();
}

std::uint64_t SelectionOwner::fetches() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->paste_fetches;
}

bool SelectionOwner::wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) {
    Impl* impl = m_impl;
    std::unique_lock lock(impl->mutex);
    return impl->cv.wait_for(lock, bound, [&] { return impl->paste_fetches > seen; });
}

bool SelectionOwner::publish(std::vector<SelectionItem> items, bool replace_unfetched) {
    Impl* impl = m_impl;
    if (display_lost(impl->display.get())) return false;
    std::lock_guard serial(impl->publish_mutex);
    // A paste fetches the data after its key press, asynchronously: content
    // we published a moment ago and nobody has fetched yet is kept a little
    // longer before it is replaced.
    const auto ms_now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    if (!replace_unfetched && !impl->served && ms_now() - impl->published_at_ms < kFreshContentMs) {
        const auto until = ms_now() + kPasteGraceMs;
        while (!impl->served && ms_now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::unique_lock lock(impl->mutex);
    impl->request = std::move(items);
    impl->request_done = false;
    char byte = 1;
    if (::write(impl->wake[1], &byte, 1) < 0) {
        // A full pipe already wakes the thread.
    }
    if (!impl->cv.wait_for(lock, std::chrono::seconds(2), [&] { return impl->request_done; })) {
        impl->request.reset();
        return false;
    }
    return impl->request_ok;
}

}  // namespace vorlane::x11
