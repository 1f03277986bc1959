#include "platform/linux/x11/x11_input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/linux/x11/x11_common.h"
#include "platform/linux/x11/x11_keys.h"

namespace vorlane::x11 {

namespace key_ledger {
namespace {

struct Entry {
    unsigned keycode;
    bool press;
    std::chrono::steady_clock::time_point expires;
};
std::mutex g_mutex;
std::deque<Entry> g_entries;
constexpr auto kLifetime = std::chrono::seconds(2);

}  // namespace

void expect(unsigned keycode, bool press) {
    std::lock_guard lock(g_mutex);
    g_entries.push_back({keycode, press, std::chrono::steady_clock::now() + kLifetime});
}

bool take(unsigned keycode, bool press) {
    std::lock_guard lock(g_mutex);
    const auto now = std::chrono::steady_clock::now();
    while (!g_entries.empty() && g_entries.front().expires < now) g_entries.pop_front();
    for (auto it = g_entries.begin(); it != g_entries.end(); ++it) {
        if (it->keycode == keycode && it->press == press) {
            g_entries.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace key_ledger

namespace {

// Every combination of Ctrl with Caps Lock, Num Lock, Shift, Alt and Super:
// a grab matches its modifiers exactly, and Ctrl held is what counts.
std::array<unsigned, 32> ctrl_grab_masks(unsigned num_lock) {
    std::array<unsigned, 32> masks{};
    const unsigned extra[] = {LockMask, num_lock, ShiftMask, Mod1Mask, Mod4Mask};
    for (unsigned i = 0; i < 32; ++i) {
        unsigned m = ControlMask;
        for (unsigned bit = 0; bit < 5; ++bit)
            if (i & (1u << bit)) m |= extra[bit];
        masks[i] = m;
    }
    return masks;
}

unsigned num_lock_mask(Display* display) {
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return Mod2Mask;
    const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    for (int mod = 0; mod < 8; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (num_lock != 0 && map->modifiermap[mod * map->max_keypermod + k] == num_lock) mask = 1u << mod;
    XFreeModifiermap(map);
    return mask ? mask : Mod2Mask;
}

}  // namespace

struct InputObserver::Impl {
    InputHandler handler;
    DisplayPtr control;  // record context, grabs, keymap
    DisplayPtr data;     // the record data stream (nothing else may use it)
    XRecordContext context = 0;
    int wake[2] = {-1, -1};
    std::thread thread;
    std::array<unsigned long, 256> keysyms{};
    bool ctrl_l = false, ctrl_r = false, alt_l = false, alt_r = false;
    bool started = false;
    bool ended = false;
    std::array<unsigned, 32> grab_masks{};

    void load_keymap() {
        int min_code = 0, max_code = 0;
        XDisplayKeycodes(control.get(), &min_code, &max_code);
        int per = 0;
        KeySym* syms =
            XGetKeyboardMapping(control.get(), static_cast<KeyCode>(min_code), max_code - min_code + 1, &per);
        keysyms.fill(0);
        if (!syms) return;
        for (int code = min_code; code <= max_code && code < 256; ++code)
            keysyms[static_cast<size_t>(code)] = syms[(code - min_code) * per];
        XFree(syms);
    }

    bool ctrl_down() const { return ctrl_l || ctrl_r; }

    void on_key(unsigned keycode, bool press) {
        const unsigned long sym = keycode < 256 ? keysyms[keycode] : 0;
        const bool injected = key_ledger::take(keycode, press);
        InputEvent event;
        event.key = key_of_keysym(sym);
        event.injected = injected;
        const bool alt_held = alt_l || alt_r;
        switch (sym) {
            case XK_Control_L:
                ctrl_l = press;
                break;
            case XK_Control_R:
                ctrl_r = press;
                break;
            case XK_Alt_L:
            case XK_Meta_L:
                alt_l = press;
                break;
            case XK_Alt_R:
            case XK_Meta_R:
                alt_r = press;
                break;
            default:
                break;
        }
        event.ctrl_down = ctrl_down();
        if (!press) {
            event.kind = InputKind::KeyUp;
        } else if (((alt_held || sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L ||
                     sym == XK_Meta_R) &&
                    !ctrl_down()) ||
                   sym == XK_F10) {
            // As on Windows: Alt without Ctrl (Ctrl+Alt is AltGr there), and F10.
            event.kind = InputKind::MenuKeyDown;
        } else {
            event.kind = InputKind::KeyDown;
        }
        handler(event);
    }

    void on_button(unsigned button, bool press, int x, int y) {
        InputEvent event;
        event.x = x;
        event.y = y;
        event.ctrl_down = ctrl_down();
        switch (button) {
            case Button1:
                event.kind = press ? InputKind::LeftDown : InputKind::LeftUp;
                break;
            case Button3:
                return;  // decided through the grab (see on_grabbed_button)
            case Button4:
            case Button5:
                if (!press) return;  // one wheel message per notch
                event.kind = InputKind::Wheel;
                break;
            default:
                if (!press) return;
                event.kind = InputKind::OtherMouse;
                break;
        }
        handler(event);
    }

    static void record_callback(XPointer closure, XRecordInterceptData* record) {
        auto* self = reinterpret_cast<Impl*>(closure);
        if (record->category == XRecordStartOfData) {
            self->started = true;
        } else if (record->category == XRecordEndOfData) {
            self->ended = true;
        } else if (record->category == XRecordFromServer && record->data_len > 0) {
            const auto* event = reinterpret_cast<const xEvent*>(record->data);
            const int type = event->u.u.type & 0x7f;
            const unsigned detail = event->u.u.detail;
            const int x = event->u.keyButtonPointer.rootX;
            const int y = event->u.keyButtonPointer.rootY;
            switch (type) {
                case KeyPress:
                    self->on_key(detail, true);
                    break;
                case KeyRelease:
                    self->on_key(detail, false);
                    break;
                case ButtonPress:
                    self->on_button(detail, true, x, y);
                    break;
                case ButtonRelease:
                    self->on_button(detail, false, x, y);
                    break;
                default:
                    break;
            }
        }
        XRecordFreeData(record);
    }

    // A right-button press or release that our root grab caught.
    void on_grabbed_button(const XButtonEvent& button) {
        InputEvent event;
        event.x = button.x_root;
        event.y = button.y_root;
        event.ctrl_down = (button.state & ControlMask) != 0 || ctrl_down();
        if (button.type == ButtonPress) {
            event.kind = InputKind::RightDown;
            const bool swallow = handler(event);
            // Replaying hands the press (and the rest of the click) to the
            // client as if there were no grab.
            XAllowEvents(control.get(), swallow ? AsyncPointer : ReplayPointer, button.time);
        } else {
            event.kind = InputKind::RightUp;
            handler(event);
            XAllowEvents(control.get(), AsyncPointer, button.time);
        }
        XFlush(control.get());
    }

    void drain_control() {
        Display* d = control.get();
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if ((event.type == ButtonPress || event.type == ButtonRelease) &&
                event.xbutton.button == Button3) {
                on_grabbed_button(event.xbutton);
            } else if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                load_keymap();
            }
        }
    }

    void grab(bool on) {
        Display* d = control.get();
        Window root = DefaultRootWindow(d);
        for (unsigned mask : grab_masks) {
            if (on)
                XGrabButton(d, Button3, mask, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeSync,
                            GrabModeAsync, None, None);
            else
                XUngrabButton(d, Button3, mask, root);
        }
        XSync(d, False);
    }

    void run() {
        Display* d = data.get();
        pollfd fds[3] = {{ConnectionNumber(d), POLLIN, 0},
                         {ConnectionNumber(control.get()), POLLIN, 0},
                         {wake[0], POLLIN, 0}};
        for (;;) {
            XRecordProcessReplies(d);
            drain_control();
            if (display_lost(d) || display_lost(control.get()))
                return;  // the server is gone; nothing to release
            fds[0].revents = fds[1].revents = fds[2].revents = 0;
            if (poll(fds, 3, -1) < 0) continue;
            if (fds[2].revents) break;
        }
        grab(false);
        XRecordDisableContext(control.get(), context);
        XSync(control.get(), False);
        // Let the stream finish so the context can be freed cleanly (bounded).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 20);
            XRecordProcessReplies(d);
        }
        XRecordFreeContext(control.get(), context);
        XSync(control.get(), False);
    }
};

std::unique_ptr<InputObserver> InputObserver::start(InputHandler handler, const char* thread_name) {
    auto impl = std::make_unique<Impl>();
    impl->handler = std::move(handler);
    impl->control = open_display();
    impl->data = open_display();
    if (!impl->control || !impl->data) return nullptr;
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(impl->control.get(), &major, &minor)) return nullptr;
    impl->load_keymap();
    // Ctrl may already be held when observation starts.
    char keys[32] = {};
    XQueryKeymap(impl->control.get(), keys);
    for (unsigned code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        if (impl->keysyms[code] == XK_Control_L) impl->ctrl_l = true;
        if (impl->keysyms[code] == XK_Control_R) impl->ctrl_r = true;
    }
    impl->grab_masks = ctrl_grab_masks(num_lock_mask(impl->control.get()));

    XRecordRange* range = XRecordAllocRange();
    if (!range) return nullptr;
    range->device_events.first = KeyPress;
    range->device_events.last = ButtonRelease;
    XRecordClientSpec clients = XRecordAllClients;
    impl->context = XRecordCreateContext(impl->control.get(), 0, &clients, 1, &range, 1);
    XFree(range);
    if (!impl->context) return nullptr;
    XSync(impl->control.get(), False);
    if (!XRecordEnableContextAsync(impl->data.get(), impl->context, &Impl::record_callback,
                                   reinterpret_cast<XPointer>(impl.get()))) {
        XRecordFreeContext(impl->control.get(), impl->context);
        return nullptr;
    }
    // Wait for the start of the stream so that input from now on is seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!impl->started && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{ConnectionNumber(impl->data.get()), POLLIN, 0};
        poll(&fd, 1, 20);
        XRecordProcessReplies(impl->data.get());
    }
    impl->grab(true);
    if (pipe2(impl->wake, O_CLOEXEC) != 0) return nullptr;

    std::unique_ptr<InputObserver> observer(new InputObserver());
    Impl* raw = impl.get();
    observer->m_impl = std::move(impl);
    std::string name = thread_name;
    raw->thread = std::thread([raw, name] {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        raw->run();
    });
    return observer;
}

void InputObserver::stop() {
    if (!m_impl || !m_impl->thread.joinable()) return;
    char byte = 1;
    if (write(m_impl->wake[1], &byte, 1) < 0) {
        // The thread then runs until the process ends; nothing else to do.
    }
    m_impl->thread.join();
}

InputObserver::~InputObserver() {
    stop();
    if (m_impl) {
        for (int fd : m_impl->wake)
            if (fd >= 0) close(fd);
    }
}

}  // namespace vorlane::x11
