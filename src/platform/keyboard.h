#pragma once

// The keys the program presses, watches for and takes as a shortcut, and
// synthesized key presses. Each adapter maps the keys to its own codes.
// Windows: virtual-key codes, one SendInput call per batch, the inputs
// injected (so the low-level keyboard hook sees them as synthesized and
// ignores them). Linux: keysyms through XTest; the hook adapter must likewise
// report these presses as injected.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorlane {

enum class Key : std::uint8_t {
    // Modifiers: the names without a side stand for either one.
    Shift,
    Control,
    Alt,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    LeftSuper,  // the Windows keys
    RightSuper,
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    // clang-format on
    Space,
    Enter,
    Tab,
    Escape,
    Backspace,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    Up,
    Down,
    Left,
    Right,
    Equal,  // the key with "=" and "+"
    Minus,
    Comma,
    Period,
    Slash,
    Semicolon,
    Quote,
    Backquote,
    BracketLeft,
    BracketRight,
    Backslash,
    // Assigned to nothing: tapped so that letting go of Alt or a Windows key
    // is not a tap of it alone (which opens the window's menu or Start).
    Unassigned,
    // In input events: a key the program has no name for.
    Other,
};

// Letters, digits and function keys by their place: 'A'..'Z', 0..9, 1..24.
constexpr Key letter_key(char upper) { return static_cast<Key>(static_cast<int>(Key::A) + (upper - 'A')); }
constexpr Key digit_key(int digit) { return static_cast<Key>(static_cast<int>(Key::Digit0) + digit); }
constexpr Key function_key(int number) { return static_cast<Key>(static_cast<int>(Key::F1) + number - 1); }
// How far `key` lies from `first` in the order above.
constexpr int key_offset(Key key, Key first) { return static_cast<int>(key) - static_cast<int>(first); }

static_assert(key_offset(Key::Z, Key::A) == 25 && key_offset(Key::Digit9, Key::Digit0) == 9 &&
              key_offset(Key::F24, Key::F1) == 23);

struct KeyStroke {
    Key key = Key::Other;
    bool up = false;
    bool operator==(const KeyStroke&) const = default;
};

class KeySynthesizer {
public:
    virtual ~KeySynthesizer() = default;
    // Sends the strokes in order as one batch, so that nothing the user types
    // lands between them. Failures are not reported.
    virtual void send(const std::vector<KeyStroke>& strokes) = 0;
};

// The platform's adapter (linux/ or win32/).
std::unique_ptr<KeySynthesizer> make_system_key_synthesizer();

// The key-ups that let go of every modifier `is_down` reports held (left and
// right Shift, Ctrl, Alt and Windows keys), for a shortcut whose capture
// types Ctrl+C: sent while the user still holds Alt it would arrive as
// Ctrl+Alt+C, which is not copy (and AltGr+C, a character, where Ctrl+Alt is
// AltGr). Nothing is pressed again afterwards. Empty when nothing is held.
inline std::vector<KeyStroke> modifier_release_strokes(const std::function<bool(Key)>& is_down) {
    struct Modifier {
        Key key;
        bool masked;  // a lone release would act
    };
    static constexpr Modifier kModifiers[] = {
        {Key::LeftShift, false},    {Key::RightShift, false}, {Key::LeftControl, false},
        {Key::RightControl, false}, {Key::LeftAlt, true},     {Key::RightAlt, true},
        {Key::LeftSuper, true},     {Key::RightSuper, true},
    };
    std::vector<KeyStroke> ups;
    bool mask = false;
    for (const auto& modifier : kModifiers) {
        if (!is_down(modifier.key)) continue;
        ups.push_back({modifier.key, true});
        mask = mask || modifier.masked;
    }
    if (mask) ups.insert(ups.begin(), {{Key::Unassigned, false}, {Key::Unassigned, true}});
    return ups;
}

// Sends modifier_release_strokes as one batch, when there are any.
inline void release_held_modifiers(KeySynthesizer& keys, const std::function<bool(Key)>& is_down) {
    auto strokes = modifier_release_strokes(is_down);
    if (!strokes.empty()) keys.send(strokes);
}

}  // namespace vorlane
