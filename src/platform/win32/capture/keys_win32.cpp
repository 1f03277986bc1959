#include "platform/win32/capture/keys_win32.h"

#include <array>
#include <utility>

namespace vorlane::win32 {

namespace {

constexpr std::pair<Key, WORD> kNamedKeys[] = {
    {Key::Shift, VK_SHIFT},
    {Key::Control, VK_CONTROL},
    {Key::Alt, VK_MENU},
    {Key::LeftShift, VK_LSHIFT},
    {Key::RightShift, VK_RSHIFT},
    {Key::LeftControl, VK_LCONTROL},
    {Key::RightControl, VK_RCONTROL},
    {Key::LeftAlt, VK_LMENU},
    {Key::RightAlt, VK_RMENU},
    {Key::LeftSuper, VK_LWIN},
    {Key::RightSuper, VK_RWIN},
    {Key::Space, VK_SPACE},
    {Key::Enter, VK_RETURN},
    {Key::Tab, VK_TAB},
    {Key::Escape, VK_ESCAPE},
    {Key::Backspace, VK_BACK},
    {Key::Delete, VK_DELETE},
    {Key::Insert, VK_INSERT},
    {Key::Home, VK_HOME},
    {Key::End, VK_END},
    {Key::PageUp, VK_PRIOR},
    {Key::PageDown, VK_NEXT},
    {Key::Up, VK_UP},
    {Key::Down, VK_DOWN},
    {Key::Left, VK_LEFT},
    {Key::Right, VK_RIGHT},
    {Key::Equal, VK_OEM_PLUS},
    {Key::Minus, VK_OEM_MINUS},
    {Key::Comma, VK_OEM_COMMA},
    {Key::Period, VK_OEM_PERIOD},
    {Key::Slash, VK_OEM_2},
    {Key::Semicolon, VK_OEM_1},
    {Key::Quote, VK_OEM_7},
    {Key::Backquote, VK_OEM_3},
    {Key::BracketLeft, VK_OEM_4},
    {Key::BracketRight, VK_OEM_6},
    {Key::Backslash, VK_OEM_5},
    {Key::Unassigned, 0xE8},  // no key has this code
};

constexpr WORD code_of(Key key) {
    if (key >= Key::A && key <= Key::Z) return static_cast<WORD>('A' + key_offset(key, Key::A));
    if (key >= Key::Digit0 && key <= Key::Digit9)
        return static_cast<WORD>('0' + key_offset(key, Key::Digit0));
    if (key >= Key::F1 && key <= Key::F24) return static_cast<WORD>(VK_F1 + key_offset(key, Key::F1));
    for (const auto& [named, code] : kNamedKeys)
        if (named == key) return code;
    return 0;
}

// Indexed by virtual-key code; built once, read on every hooked key.
constexpr std::array<Key, 256> kKeyOfCode = [] {
    std::array<Key, 256> keys{};
    keys.fill(Key::Other);
    for (int k = 0; k < static_cast<int>(Key::Other); ++k) {
        const auto key = static_cast<Key>(k);
        keys[code_of(key)] = key;
    }
    return keys;
}();

}  // namespace

WORD virtual_key(Key key) { return code_of(key); }

Key key_of_virtual_key(DWORD code) { return code < kKeyOfCode.size() ? kKeyOfCode[code] : Key::Other; }

bool is_extended_key(Key key) {
    switch (key) {
        case Key::RightControl:
        case Key::RightAlt:
        case Key::LeftSuper:
        case Key::RightSuper:
        case Key::Insert:
        case Key::Delete:
        case Key::Home:
        case Key::End:
        case Key::PageUp:
        case Key::PageDown:
        case Key::Up:
        case Key::Down:
        case Key::Left:
        case Key::Right:
            return true;
        default:
            return false;
    }
}

bool is_key_down(Key key) {
    return (static_cast<unsigned short>(GetAsyncKeyState(virtual_key(key))) & 0x8000) != 0;
}

std::vector<INPUT> key_inputs(const std::vector<KeyStroke>& strokes) {
    std::vector<INPUT> inputs(strokes.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        INPUT& input = inputs[i];
        input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtual_key(strokes[i].key);
        input.ki.dwFlags = (strokes[i].up ? KEYEVENTF_KEYUP : 0) |
                           (is_extended_key(strokes[i].key) ? KEYEVENTF_EXTENDEDKEY : 0);
    }
    return inputs;
}

}  // namespace vorlane::win32
