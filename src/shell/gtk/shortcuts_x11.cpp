// The global shortcut: a passive key grab on the root window, on a connection
// of its own that a thread of its own reads. Presses and releases reach their
// handlers on the main loop.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#undef Status  // Xlib's macro; ours is a type

#include <mutex>

#include "platform/linux/x11/x11_keys.h"
#include "shell/gtk/gtk_shell.h"

namespace vorlane::gtk {

namespace {

// While a key of the shortcut is held, its state is read this often.
constexpr int kHeldPollMs = 25;

unsigned x_modifiers(std::uint32_t modifiers) {
    unsigned mask = 0;
    if (modifiers & modifier::kAlt) mask |= Mod1Mask;
    if (modifiers & modifier::kControl) mask |= ControlMask;
    if (modifiers & modifier::kShift) mask |= ShiftMask;
    if (modifiers & modifier::kSuper) mask |= Mod4Mask;
    return mask;
}

// The modifier bit a lock key sits on (NumLock is usually Mod2); 0 for none.
unsigned lock_mask_of(Display* display, KeySym lock) {
    const KeyCode code = XKeysymToKeycode(display, lock);
    if (code == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && !mask; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[modifier * map->max_keypermod + k] == code) mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask;
}

// Grab errors arrive through Xlib's one process-wide handler: while a grab
// is made, a handler of ours records them for our connection and hands any
// other connection's errors to the handler it replaced.
std::mutex g_error_mutex;
Display* g_error_display = nullptr;
bool g_bad_access = false;
XErrorHandler g_previous_handler = nullptr;

int record_grab_error(Display* display, XErrorEvent* error) {
    if (display == g_error_display) {
        if (error->error_code == BadAccess) g_bad_access = true;
        return 0;
    }
    return g_previous_handler ? g_previous_handler(display, error) : 0;
}

using Calls = std::vector<std::pair<std::function<void(ShortcutState)>, ShortcutState>>;

}  // namespace

struct X11Shortcuts::Impl {
    struct Grab {
        KeyCode code = 0;
        unsigned modifiers = 0;
        std::function<void(ShortcutState)> handler;
        bool held = false;
    };

    explicit Impl(std::shared_ptr<MainQueue> main) : queue(std::move(main)) {}

    std::shared_ptr<MainQueue> queue;
    // The connection and the grabs; never held while the thread waits.
    std::mutex mutex;
    Display* display = nullptr;
    unsigned ignored = LockMask;  // lock modifiers a grab must not depend on
    std::vector<unsigned> variants;
    std::vector<Grab> grabs;
    int wake[2] = {-1, -1};  // wakes the thread to look again
    bool stopping = false;
    std::thread thread;

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        poke();
        if (thread.joinable()) thread.join();
        for (int fd : wake)
            if (fd >= 0) close(fd);
        if (display) XCloseDisplay(display);
    }

    void poke() const {
        if (wake[1] < 0) return;
        const char byte = 1;
        (void)!write(wake[1], &byte, 1);
    }

    // Under the mutex.
    bool open() {
        if (display) return true;
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            wake[0] = wake[1] = -1;
            return false;
        }
        display = XOpenDisplay(nullptr);
        if (!display) return false;
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display, True, &supported);
        const unsigned num_lock = lock_mask_of(display, XK_Num_Lock);
        const unsigned scroll_lock = lock_mask_of(display, XK_Scroll_Lock);
        ignored = LockMask | num_lock | scroll_lock;
        const unsigned locks[] = {LockMask, num_lock, scroll_lock};
        variants = {0};
        for (unsigned lock : locks) {
            if (!lock) continue;
            const std::size_t count = variants.size();
            for (std::size_t i = 0; i < count; ++i) variants.push_back(variants[i] | lock);
        }
        try {
            thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            XCloseDisplay(display);
            display = nullptr;
            return false;
        }
        return true;
    }

    void ungrab(const Grab& grab) {
        const Window root = DefaultRootWindow(display);
        for (unsigned variant : variants) XUngrabKey(display, grab.code, grab.modifiers | variant, root);
    }

    void run() {
        for (;;) {
            Calls calls;
            bool held = false;
            int fd = -1;
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                while (XPending(display)) {
                    XEvent event;
                    XNextEvent(display, &event);
                    if (event.type == KeyPress) pressed(event.xkey, calls);
                }
                released(calls);
                for (const auto& grab : grabs) held = held || grab.held;
                fd = ConnectionNumber(display);
            }
            for (auto& [handler, state] : calls)
                queue->post([handler = std::move(handler), state = state] { handler(state); });
            pollfd fds[] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            (void)poll(fds, 2, held ? kHeldPollMs : -1);
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return;  // the display is gone
            if (fds[1].revents & POLLIN) {
                char bytes[64];
                while (read(wake[0], bytes, sizeof bytes) > 0) {
                }
            }
        }
    }

    void pressed(const XKeyEvent& key, Calls& calls) {
        const unsigned state = key.state & ~ignored & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        // The grab holds the keyboard until the key goes up; let it go at
        // once, so the keys a capture sends reach the focused application.
        XUngrabKeyboard(display, key.time);
        XFlush(display);
        for (auto& grab : grabs) {
            if (grab.code != key.keycode || grab.modifiers != state) continue;
            if (grab.held) return;  // auto-repeat of a key still down
            // The key's release goes to the focused window now, so its
            // state is read until it is up.
            grab.held = true;
            calls.emplace_back(grab.handler, ShortcutState::Pressed);
            return;
        }
    }

    void released(Calls& calls) {
        bool any = false;
        for (const auto& grab : grabs) any = any || grab.held;
        if (!any) return;
        char keys[32] = {};
        XQueryKeymap(display, keys);
        for (auto& grab : grabs) {
            if (!grab.held || (keys[grab.code / 8] & (1 << (grab.code % 8)))) continue;
            grab.held = false;
            if (grab.handler) calls.emplace_back(grab.handler, ShortcutState::Released);
        }
    }
};

X11Shortcuts::X11Shortcuts(std::shared_ptr<MainQueue> queue)
    : m_impl(std::make_unique<Impl>(std::move(queue))) {}
X11Shortcuts::~X11Shortcuts() = default;

Status X11Shortcuts::unregister_all() {
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->display) return {};
    for (auto& grab : m_impl->grabs) m_impl->ungrab(grab);
    m_impl->grabs.clear();
    XSync(m_impl->display, False);
    return {};
}

Status X11Shortcuts::register_shortcut(const Accelerator& accelerator,
                                       std::function<void(ShortcutState)> handler) {
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->open()) return make_error("Couldn't open the X11 display for the shortcut");
    Display* display = m_impl->display;
    const KeySym sym = static_cast<KeySym>(x11::keysym_of(accelerator.key));
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) return make_error("The key has no key code on this keyboard");
    const unsigned modifiers = x_modifiers(accelerator.modifiers);

    for (auto& grab : m_impl->grabs) {
        if (grab.code == code && grab.modifiers == modifiers) {
            grab.handler = std::move(handler);
            return {};
        }
    }
    Impl::Grab grab;
    grab.code = code;
    grab.modifiers = modifiers;
    grab.handler = std::move(handler);

    bool refused = false;
    {
        std::lock_guard errors(g_error_mutex);
        XSync(display, False);
        g_error_display = display;
        g_bad_access = false;
        g_previous_handler = XSetErrorHandler(record_grab_error);
        const Window root = DefaultRootWindow(display);
        for (unsigned variant : m_impl->variants)
            XGrabKey(display, code, modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        refused = g_bad_access;
        if (refused) {
            // Some variants may have been granted; none must stay.
            m_impl->ungrab(grab);
            XSync(display, False);
        }
        XSetErrorHandler(g_previous_handler);
        g_error_display = nullptr;
    }
    // The syncs may have read events the thread has yet to see.
    m_impl->poke();
    if (refused) return make_error("Another program has already grabbed this key combination");
    m_impl->grabs.push_back(std::move(grab));
    return {};
}

}  // namespace vorlane::gtk
