#pragma once

// Synthesized key presses. Windows: one SendInput call per batch, the inputs
// injected (so the low-level keyboard hook sees LLKHF_INJECTED and ignores
// them). Linux: XTest, the virtual-key codes mapped to keysyms; the hook
// adapter must likewise report these presses as injected.
//
// Key codes are Windows virtual-key codes on every platform.

#include <cstdint>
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

}  // namespace vorlane
