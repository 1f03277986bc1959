// The global shortcut: a passive key grab on the root window, on a connection
// of its own that the main loop watches.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>
#include <glib-unix.h>
#undef Status  // Xlib's macro; ours is a type

#include <mutex>

#include "platform/linux/x11/x11_keys.h"
#include "shell/gtk/gtk_shell.h"

namespace vorlane::gtk {

namespace {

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

}  // namespace

struct X11Shortcuts::Impl {
    struct Grab {
        int id = 0;
        KeyCode code = 0;
        unsigned modifiers = 0;
        std::function<void(ShortcutState)> handler;
        bool held = false;
        guint poll = 0;
    };

    std::mutex mutex;
    Display* display = nullptr;
    guint watch = 0;
    unsigned ignored = LockMask;  // lock modifiers a grab must not depend on
    std::vector<unsigned> variants;
    std::vector<Grab> grabs;
    int next_id = 1;

    ~Impl() {
        for (auto& grab : grabs)
            if (grab.poll) g_source_remove(grab.poll);
        if (watch) g_source_remove(watch);
        if (display) XCloseDisplay(display);
    }

    bool open() {
        if (display) return true;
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
        watch = g_unix_fd_add(ConnectionNumber(display),
                              static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, this);
        return true;
    }

    void ungrab(const Grab& grab) {
        const Window root = DefaultRootWindow(display);
        for (unsigned variant : variants) XUngrabKey(display, grab.code, grab.modifiers | variant, root);
    }

    static gboolean on_readable(gint, GIOCondition condition, gpointer data) {
        auto* impl = static_cast<Impl*>(data);
        std::vector<std::pair<std::function<void(ShortcutState)>, ShortcutState>> calls;
        {
            std::lock_guard lock(impl->mutex);
            if (condition & (G_IO_HUP | G_IO_ERR)) {
                impl->watch = 0;
                return G_SOURCE_REMOVE;
            }
            while (XPending(impl->display)) {
                XEvent event;
                XNextEvent(impl->display, &event);
                if (event.type == KeyPress) impl->pressed(event.xkey, calls);
            }
        }
        for (auto& [handler, state] : calls) handler(state);
        return G_SOURCE_CONTINUE;
    }

    void pressed(const XKeyEvent& key,
                 std::vector<std::pair<std::function<void(ShortcutState)>, ShortcutState>>& calls) {
        const unsigned state = key.state & ~ignored & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        // The grab holds the keyboard until the key goes up; let it go at
        // once, so the keys a capture sends reach the focused application.
        XUngrabKeyboard(display, key.time);
        XFlush(display);
        for (auto& grab : grabs) {
            if (grab.code != key.keycode || grab.modifiers != state) continue;
            if (grab.held) return;  // auto-repeat of a key still down
            grab.held = true;
            // The key's release goes to the focused window now, so its
            // state is read until it is up.
            auto* poll = new std::pair<Impl*, int>(this, grab.id);
            grab.poll = g_timeout_add_full(
                G_PRIORITY_DEFAULT, 25,
                [](gpointer data) {
                    return static_cast<std::pair<Impl*, int>*>(data)->first->poll_key(
                        static_cast<std::pair<Impl*, int>*>(data)->second);
                },
                poll, [](gpointer data) { delete static_cast<std::pair<Impl*, int>*>(data); });
            calls.emplace_back(grab.handler, ShortcutState::Pressed);
            return;
        }
    }

    gboolean poll_key(int id) {
        std::function<void(ShortcutState)> handler;
        {
            std::lock_guard lock(mutex);
            Grab* grab = nullptr;
            for (auto& g : grabs)
                if (g.id == id) grab = &g;
            if (!grab) return G_SOURCE_REMOVE;
            char keys[32] = {};
            XQueryKeymap(display, keys);
            if (keys[grab->code / 8] & (1 << (grab->code % 8))) return G_SOURCE_CONTINUE;
            grab->held = false;
            grab->poll = 0;
            handler = grab->handler;
        }
        if (handler) handler(ShortcutState::Released);
        return G_SOURCE_REMOVE;
    }
};

X11Shortcuts::X11Shortcuts() : m_impl(std::make_unique<Impl>()) {}
X11Shortcuts::~X11Shortcuts() = default;

Status X11Shortcuts::unregister_all() {
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->display) return {};
    for (auto& grab : m_impl->grabs) {
        m_impl->ungrab(grab);
        if (grab.poll) g_source_remove(grab.poll);
    }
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
    grab.id = m_impl->next_id++;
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
    if (refused) return make_error("Another program has already grabbed this key combination");
    m_impl->grabs.push_back(std::move(grab));
    return {};
}

}  // namespace vorlane::gtk
