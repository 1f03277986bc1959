#include "db/secret.h"

#include <array>
#include <optional>

#include "core/format.h"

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

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The white-space code point (multi-byte ones included) that ends at `end`, as its length.
std::size_t white_space_before(std::string_view text, std::size_t end) {
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        auto lead = static_cast<unsigned char>(text[end - len]);
        if ((lead & 0xC0) == 0x80)
            continue;
        char32_t c = 0;
        if (len == 1 && lead < 0x80) c = lead;
        else if (len == 2 && (lead & 0xE0) == 0xC0) c = (lead & 0x1Fu) << 6 | (text[end - 1] & 0x3Fu);
        else if (len == 3 && (lead & 0xF0) == 0xE0)
            c = (lead & 0x0Fu) << 12 | (text[end - 2] & 0x3Fu) << 6 | (text[end - 1] & 0x3Fu);
        else return 0;
        return is_white_space(c) ? len : 0;
    }
    return 0;
}

std::size_t white_space_at(std::string_view text, std::size_t pos) {
    auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t left = text.size() - pos;
    if (lead < 0x80)
        return is_white_space(lead) ? 1 : 0;
    if ((lead & 0xE0) == 0xC0 && left >= 2 && (text[pos + 1] & 0xC0) == 0x80)
        return is_white_space((lead & 0x1Fu) << 6 | (text[pos + 1] & 0x3Fu)) ? 2 : 0;
    if ((lead & 0xF0) == 0xE0 && left >= 3 && (text[pos + 1] & 0xC0) == 0x80 && (text[pos + 2] & 0xC0) == 0x80)
        return is_white_space((lead & 0x0Fu) << 12 | (text[pos + 1] & 0x3Fu) << 6 | (text[pos + 2] & 0x3Fu)) ? 3 : 0;
    return 0;
}

// Index of the first byte that does not start a well-formed UTF-8 sequence.
std::optional<std::size_t> first_invalid_utf8(const Bytes& bytes) {
    std::size_t i = 0, n = bytes.size();
    while (i < n) {
        std::uint8_t c = bytes[i];
        std::size_t need = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) need = 1;
        else if (c >= 0xE0 && c <= 0xEF) { need = 2; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
        else if (c >= 0xF0 && c <= 0xF4) { need = 3; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
        else return i;
        for (std::size_t j = 1; j <= need; ++j) {
            if (i + j >= n) return i;
            std::uint8_t cc = bytes[i + j];
            if (cc < (j == 1 ? lo : 0x80) || cc > (j == 1 ? hi : 0xBF)) return i;
        }
        i += need + 1;
    }
    return std::nullopt;
}

}  // namespace

void secure_zero(void* data, std::size_t size) {
    auto* p = static_cast<volatile unsigned char*>(data);
    while (size-- > 0)
        *p++ = 0;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        std::size_t n = white_space_at(text, begin);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        std::size_t n = white_space_before(text.substr(0, end), end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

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
    if (text.size() % 4 != 0)
        return make_error("Invalid input length.");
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
            if (v[j] < 0 || pad > 0)
                return make_error(fill("Invalid symbol {}, offset {}.", int(c), i + j));
        }
        std::uint32_t n = std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 | std::uint32_t(v[2]) << 6 | v[3];
        // Canonical: the bits that padding drops must be zero.
        if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) {
            std::size_t at = i + 3 - static_cast<std::size_t>(pad);
            return make_error(fill("Invalid last symbol {}, offset {}.", int(static_cast<unsigned char>(text[at])), at));
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8 & 0xFF));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return out;
}

Result<std::string> seal_secret(const DataProtection& protection, std::string_view text) {
    std::string plain(trim_white_space(text));
    if (plain.empty())
        return std::string();
    auto sealed = protection.protect(plain, kSecretEntropy);
    secure_zero(plain.data(), plain.size());
    if (!sealed)
        return make_error(fill("Windows DPAPI encryption failed: {}", sealed.error()));
    std::string out(kSealedPrefix);
    out += base64_encode(sealed->data(), sealed->size());
    return out;
}

Result<std::string> unseal_secret(const DataProtection& protection, std::string_view stored) {
    std::string_view value = trim_white_space(stored);
    if (value.empty())
        return std::string();
    if (value.substr(0, kSealedPrefix.size()) != kSealedPrefix)
        return std::string(value);
    auto blob = base64_decode(value.substr(kSealedPrefix.size()));
    if (!blob)
        return make_error(fill("Corrupted encrypted key: {}", blob.error()));
    auto plain = protection.unprotect(*blob, kSecretEntropy);
    if (!plain)
        return make_error(fill("Windows DPAPI decryption failed (key belongs to another user/PC): {}", plain.error()));
    Result<std::string> result = std::string();
    if (auto bad = first_invalid_utf8(*plain))
        result = make_error(fill("Invalid UTF-8 in decrypted key: invalid utf-8 sequence from index {}", *bad));
    else
        result = std::string(plain->begin(), plain->end());
    secure_zero(plain->data(), plain->size());
    return result;
}

}  // namespace vorlane
