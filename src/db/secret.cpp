#include "db/secret.h"

#include <array>
#include <optional>

#include "core/format.h"
#include "core/unicode.h"

namespace vorlane {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        std::uint32_t v = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i + 2];
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(kAlphabet[v >> 6 & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    if (size - i == 1) {
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.append("==");
    } else if (size - i == 2) {
        std::uint32_t v = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8;
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(kAlphabet[v >> 6 & 63]);
        out.push_back('=');
    }
    return out;
}

Result<Bytes> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return make_error("Invalid input length.");
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::array<int, 4> v{};
        for (std::size_t j = 0; j < 4; ++j) {
            auto c = static_cast<unsigned char>(text[i + j]);
            if (c == '=' && last && j >= 2) {
                // Padding only at the very end: "x=" never followed by a symbol.
                if (j == 2 && text[i + 3] != '=')
                    return make_error(fill("Invalid symbol {}, offset {}.", int(c), i + j));
                ++pad;
                v[j] = 0;
                continue;
            }
            v[j] = base64_value(c);
            if (v[j] < 0 || pad > 0) return make_error(fill("Invalid symbol {}, offset {}.", int(c), i + j));
        }
        std::uint32_t n =
            std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 | std::uint32_t(v[2]) << 6 | v[3];
        // Canonical: the bits that padding drops must be zero.
        if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) {
            std::size_t at = i + 3 - static_cast<std::size_t>(pad);
            return make_error(
                fill("Invalid last symbol {}, offset {}.", int(static_cast<unsigned char>(text[at])), at));
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8 & 0xFF));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return out;
}

bool holds_control_characters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

Result<std::string> seal_secret(const DataProtection& protection, std::string_view text) {
    // Sealed from the caller's own buffer: no copy of the plain key to wipe.
    const std::string_view plain = unicode::trim_white_space(text);
    if (plain.empty()) return std::string();
    auto sealed = protection.protect(plain, kSecretEntropy);
    if (!sealed) return make_error(fill("{} encryption failed: {}", protection.mechanism(), sealed.error()));
    std::string out(kSealedPrefix);
    out += base64_encode(sealed->data(), sealed->size());
    return out;
}

Result<SecretText> unseal_secret(const DataProtection& protection, std::string_view stored) {
    std::string_view value = unicode::trim_white_space(stored);
    if (value.empty()) return SecretText();
    if (value.substr(0, kSealedPrefix.size()) != kSealedPrefix) return SecretText(value);
    auto blob = base64_decode(value.substr(kSealedPrefix.size()));
    if (!blob) return make_error(fill("Corrupted encrypted key: {}", blob.error()));
    auto plain = protection.unprotect(*blob, kSecretEntropy);
    if (!plain)
        return make_error(fill("{} decryption failed (key belongs to another user/PC): {}",
                               protection.mechanism(), plain.error()));
    const std::string_view bytes(reinterpret_cast<const char*>(plain->data()), plain->size());
    const bool valid = unicode::is_valid_utf8(bytes);
    SecretText text = valid ? SecretText(bytes) : SecretText();
    secure_zero(plain->data(), plain->size());
    if (!valid) return make_error("Invalid UTF-8 in decrypted key: the decrypted bytes are not valid UTF-8");
    return text;
}

}  // namespace vorlane
