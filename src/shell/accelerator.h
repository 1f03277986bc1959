#pragma once

// Accelerator texts of the global shortcut ("Alt+D", "Ctrl+Shift+Space",
// "CmdOrCtrl+F9"): modifiers and one key joined by "+", matched without
// regard to letter case. One parser serves every platform; the key is the
// program's own (platform/keyboard.h), which each adapter maps to its own key
// codes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/keyboard.h"

namespace vorlane {

namespace modifier {
inline constexpr std::uint32_t kAlt = 1;
inline constexpr std::uint32_t kControl = 2;
inline constexpr std::uint32_t kShift = 4;
inline constexpr std::uint32_t kSuper = 8;
}  // namespace modifier

struct Accelerator {
    std::uint32_t modifiers = 0;  // modifier:: bits
    Key key = Key::Other;
    bool operator==(const Accelerator&) const = default;
};

// The error names what is wrong ("Alt+" has no key, "Ctrl+Foo" an unknown key).
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace vorlane
