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

unsigned long keysym_for_vk(unsigned vk) {
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    switch (vk) {
        case 0x08:
            return XK_BackSpace;
        case 0x09:
            return XK_Tab;
        case 0x0D:
            return XK_Return;
        case 0x1B:
            return XK_Escape;
        case 0x20:
            return XK_space;
        case 0x21:
            return XK_Prior;
        case 0x22:
            return XK_Next;
        case 0x23:
            return XK_End;
        case 0x24:
            return XK_Home;
        case 0x25:
            return XK_Left;
        case 0x26:
            return XK_Up;
        case 0x27:
            return XK_Right;
        case 0x28:
            return XK_Down;
        case 0x2D:
            return XK_Insert;
        case 0x2E:
            return XK_Delete;
        case 0x10:
        case 0xA0:
            return XK_Shift_L;
        case 0xA1:
            return XK_Shift_R;
        case 0x11:
        case 0xA2:
            return XK_Control_L;
        case 0xA3:
            return XK_Control_R;
        case 0x12:
        case 0xA4:
            return XK_Alt_L;
        case 0xA5:
            return XK_Alt_R;
        case 0xBA:
            return XK_semicolon;
        case 0xBB:
            return XK_equal;
        case 0xBC:
            return XK_comma;
        case 0xBD:
            return XK_minus;
        case 0xBE:
            return XK_period;
        case 0xBF:
            return XK_slash;
        case 0xC0:
            return XK_grave;
        case 0xDB:
            return XK_bracketleft;
        case 0xDC:
            return XK_backslash;
        case 0xDD:
            return XK_bracketright;
        case 0xDE:
            return XK_apostrophe;
        default:
            return NoSymbol;
    }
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

bool send_vk_strokes(const std::vector<std::pair<unsigned, bool>>& strokes) {
    std::vector<std::pair<KeySym, bool>> keys;
    for (auto [vk, press] : strokes) {
        KeySym sym = keysym_for_vk(vk);
        if (sym == NoSymbol) return false;
        keys.emplace_back(sym, press);
    }
    return send_keys(keys);
}

}  // namespace vorlane::x11
