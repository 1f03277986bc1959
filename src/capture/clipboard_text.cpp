#include "capture/clipboard_text.h"

#include "core/unicode.h"

namespace vorlane {

ClipboardBytes unicode_text_block(std::string_view utf8) {
    const std::u16string units = unicode::utf8_to_utf16(utf8);
    ClipboardBytes bytes;
    bytes.reserve((units.size() + 1) * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

std::string text_from_unicode_block(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    return unicode::utf16_to_utf8(units);
}

}  // namespace vorlane
