#pragma once

// Synthesized key presses. Windows: one SendInput call per batch, the inputs
// injected (so the low-level keyboard hook sees LLKHF_INJECTED and ignores
// them). Linux: XTest, the virtual-key codes mapped to keysyms; the hook
// adapter must likewise report these presses as injected.
//
// Key codes are Windows virtual-key codes on every platform.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorlane {

namespace vk {
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kC = 0x43;
inline constexpr std::uint16_t kV = 0x56;
inline constexpr std::uint16_t kLShift = 0xA0;
inline constexpr std::uint16_t kRShift = 0xA1;
inline constexpr std::uint16_t kLControl = 0xA2;
inline constexpr std::uint16_t kRControl = 0xA3;
inline constexpr std::uint16_t kLMenu = 0xA4;
inline constexpr std::uint16_t kRMenu = 0xA5;
inline constexpr std::uint16_t kLWin = 0x5B;
inline constexpr std::uint16_t kRWin = 0x5C;
// Assigned to nothing: tapped so that letting go of Alt or the Windows key
// is not a tap of it alone (which opens the window's menu or Start).
inline constexpr std::uint16_t kMaskKey = 0xE8;
}  // namespace vk

struct KeyStroke {
    std::uint16_t vk = 0;
    bool up = false;        // KEYEVENTF_KEYUP
    bool extended = false;  // KEYEVENTF_EXTENDEDKEY
    bool operator==(const KeyStroke&) const = default;
};

class KeySynthesizer {
public:
    virtual ~KeySynthesizer() = default;
    // Sends the strokes in order as one batch (one SendInput call). Scan
    // codes, times and extra information are 0. Failures are not reported.
    virtual void send(const std::vector<KeyStroke>& strokes) = 0;
};

// The platform's adapter (linux/ or win32/).
std::unique_ptr<KeySynthesizer> make_system_key_synthesizer();

// The key-ups that let go of every modifier `is_down` reports held (left and
// right Shift, Ctrl, Alt and Windows keys), for a shortcut whose capture
// types Ctrl+C: sent while the user still holds Alt it would arrive as
// Ctrl+Alt+C, which is not copy (and AltGr+C, a character, where Ctrl+Alt is
// AltGr). Nothing is pressed again afterwards. Empty when nothing is held.
inline std::vector<KeyStroke> modifier_release_strokes(const std::function<bool(std::uint16_t)>& is_down) {
    struct Modifier {
        std::uint16_t vk;
        bool extended;
        bool masked;  // a lone release would act
    };
    static constexpr Modifier kModifiers[] = {
        {vk::kLShift, false, false},  {vk::kRShift, false, false}, {vk::kLControl, false, false},
        {vk::kRControl, true, false}, {vk::kLMenu, false, true},   {vk::kRMenu, true, true},
        {vk::kLWin, true, true},      {vk::kRWin, true, true},
    };
    std::vector<KeyStroke> ups;
    bool mask = false;
    for (const auto& modifier : kModifiers) {
        if (!is_down(modifier.vk)) continue;
        ups.push_back({modifier.vk, true, modifier.extended});
        mask = mask || modifier.masked;
    }
    if (mask) ups.insert(ups.begin(), {{vk::kMaskKey, false, false}, {vk::kMaskKey, true, false}});
    return ups;
}

// Sends modifier_release_strokes as one batch, when there are any.
inline void release_held_modifiers(KeySynthesizer& keys, const std::function<bool(std::uint16_t)>& is_down) {
    auto strokes = modifier_release_strokes(is_down);
    if (!strokes.empty()) keys.send(strokes);
}

}  // namespace vorlane
