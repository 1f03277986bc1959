#include "platform/linux/x11/x11_keys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/linux/x11/x11_common.h"
#include "platform/linux/x11/x11_input.h"

namespace vorlane::x11 {

namespace {

constexpr std::pair<Key, KeySym> kNamedKeys[] = {
    {Key::Shift, XK_Shift_L},
    {Key::Control, XK_Control_L},
    {Key::Alt, XK_Alt_L},
    {Key::LeftShift, XK_Shift_L},
    {Key::RightShift, XK_Shift_R},
    {Key::LeftControl, XK_Control_L},
    {Key::RightControl, XK_Control_R},
    {Key::LeftAlt, XK_Alt_L},
    {Key::RightAlt, XK_Alt_R},
    {Key::LeftSuper, XK_Super_L},
    {Key::RightSuper, XK_Super_R},
    {Key::Space, XK_space},
    {Key::Enter, XK_Return},
    {Key::Tab, XK_Tab},
    {Key::Escape, XK_Escape},
    {Key::Backspace, XK_BackSpace},
    {Key::Delete, XK_Delete},
    {Key::Insert, XK_Insert},
    {Key::Home, XK_Home},
    {Key::End, XK_End},
    {Key::PageUp, XK_Prior},
    {Key::PageDown, XK_Next},
    {Key::Up, XK_Up},
    {Key::Down, XK_Down},
    {Key::Left, XK_Left},
    {Key::Right, XK_Right},
    {Key::Equal, XK_equal},
    {Key::Minus, XK_minus},
    {Key::Comma, XK_comma},
    {Key::Period, XK_period},
    {Key::Slash, XK_slash},
    {Key::Semicolon, XK_semicolon},
    {Key::Quote, XK_apostrophe},
    {Key::Backquote, XK_grave},
    {Key::BracketLeft, XK_bracketleft},
    {Key::BracketRight, XK_bracketright},
    {Key::Backslash, XK_backslash},
};

// Other keysyms that the keyboard map may hold for these keys.
constexpr std::pair<KeySym, Key> kAliases[] = {
    {XK_ISO_Level3_Shift, Key::RightAlt},  // AltGr
    {XK_Meta_L, Key::LeftSuper},          {XK_Meta_R, Key::RightSuper},
    {XK_ISO_Left_Tab, Key::Tab},          {XK_KP_Enter, Key::Enter},
};

}  // namespace

unsigned long keysym_of(Key key) {
    if (key >= Key::A && key <= Key::Z) return XK_a + static_cast<KeySym>(key_offset(key, Key::A));
    if (key >= Key::Digit0 && key <= Key::Digit9)
        return XK_0 + static_cast<KeySym>(key_offset(key, Key::Digit0));
    if (key >= Key::F1 && key <= Key::F24) return XK_F1 + static_cast<KeySym>(key_offset(key, Key::F1));
    for (const auto& [named, sym] : kNamedKeys)
        if (named == key) return sym;
    return NoSymbol;
}

Key key_of_keysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return letter_key(static_cast<char>('A' + (keysym - XK_a)));
    if (keysym >= XK_A && keysym <= XK_Z) return letter_key(static_cast<char>('A' + (keysym - XK_A)));
    if (keysym >= XK_0 && keysym <= XK_9) return digit_key(static_cast<int>(keysym - XK_0));
    if (keysym >= XK_F1 && keysym <= XK_F24) return function_key(static_cast<int>(keysym - XK_F1) + 1);
    // The sided names first: a keyboard's Shift_L is the left Shift, not Shift.
    for (const auto& [named, sym] : kNamedKeys)
        if (sym == keysym && named != Key::Shift && named != Key::Control && named != Key::Alt) return named;
    for (const auto& [sym, key] : kAliases)
        if (sym == keysym) return key;
    return Key::Other;
}

namespace {

std::mutex g_mutex;

// Sends (keysym, press) pairs in order, all or nothing.
bool send_keys(const std::vector<std::pair<KeySym, bool>>& keys) {
    std::lock_guard lock(g_mutex);
    static DisplayPtr display;
    // A round trip first: a connection to a server that went away is only
    // noticed when it is used, and the keys must reach the current one.
    if (display && !display_lost(display.get())) XSync(display.get(), False);
    if (!display || display_lost(display.get())) display = open_display();
    if (!display) return false;
    Display* d = display.get();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) return false;
    std::vector<std::pair<KeyCode, bool>> codes;
    for (auto [sym, press] : keys) {
        KeyCode code = XKeysymToKeycode(d, sym);
        if (code == 0) return false;
        codes.emplace_back(code, press);
    }
    for (auto [code, press] : codes) {
        key_ledger::expect(code, press);
        XTestFakeKeyEvent(d, code, press ? True : False, CurrentTime);
    }
    XSync(d, False);
    return true;
}

}  // namespace

bool send_strokes(const std::vector<KeyStroke>& strokes) {
    std::vector<std::pair<KeySym, bool>> keys;
    for (const KeyStroke& stroke : strokes) {
        KeySym sym = keysym_of(stroke.key);
        if (sym == NoSymbol) return false;
        keys.emplace_back(sym, !stroke.up);
    }
    return send_keys(keys);
}

}  // namespace vorlane::x11
