// UTF-8, UTF-16 and UTF-32 conversions. Ill-formed input never fails a
// conversion: each maximal subpart of an ill-formed UTF-8 sequence and each
// unpaired UTF-16 surrogate becomes one U+FFFD, the practice the Unicode
// standard recommends and browsers and Rust's from_utf8_lossy follow.

#include "core/unicode.h"

namespace vorlane::unicode {

namespace {

struct Decoded {
    char32_t c;
    std::size_t length;  // bytes consumed, at least 1
    bool valid;
};

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool is_scalar(char32_t c) { return c <= 0x10FFFF && !is_surrogate(c); }

// The well-formed byte sequences are those of the standard's table 3-7: the
// second byte's range depends on the lead byte (which rules out overlong
// forms, surrogates and values above U+10FFFF), later bytes are 80..BF.
Decoded decode(const unsigned char* p, std::size_t n) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t need;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    char32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {kReplacement, 1, false};
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        if (i >= n || p[i] < lo || p[i] > hi) return {kReplacement, i, false};
        c = (c << 6) | (p[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {c, i, true};
}

Decoded decode_at(std::string_view s, std::size_t pos) {
    return decode(reinterpret_cast<const unsigned char*>(s.data()) + pos, s.size() - pos);
}

void append_utf16(std::u16string& out, char32_t c) {
    if (!is_scalar(c)) c = kReplacement;
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

template <typename Sink>
void for_each_code_point(std::string_view utf8, Sink sink) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {
            sink(static_cast<char32_t>(b));
            ++pos;
        } else {
            const Decoded d = decode_at(utf8, pos);
            sink(d.c);
            pos += d.length;
        }
    }
}

}  // namespace

char32_t next_code_point(std::string_view utf8, std::size_t& pos) {
    if (pos >= utf8.size()) return kReplacement;
    const Decoded d = decode_at(utf8, pos);
    pos += d.length;
    return d.c;
}

void append_utf8(std::string& out, char32_t c) {
    if (!is_scalar(c)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u32string utf8_to_utf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for_each_code_point(utf8, [&](char32_t c) { out.push_back(c); });
    return out;
}

std::string utf32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for_each_code_point(utf8, [&](char32_t c) { append_utf16(out, c); });
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else {
            append_utf8(out, unit);  // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Decoded d = decode_at(bytes, pos);
        if (!d.valid) return false;
        pos += d.length;
    }
    return true;
}

std::string sanitize_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Decoded d = decode_at(bytes, pos);
        if (d.valid)
            out.append(bytes.substr(pos, d.length));
        else
            append_utf8(out, kReplacement);
        pos += d.length;
    }
    return out;
}

std::size_t count_code_points(std::string_view utf8) {
    std::size_t count = 0;
    for_each_code_point(utf8, [&](char32_t) { ++count; });
    return count;
}

std::string_view trim_white_space(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t next = begin;
        if (!is_white_space(next_code_point(utf8, next))) break;
        begin = next;
    }
    std::size_t end = utf8.size();
    while (end > begin) {
        // Back up to the lead byte of the last character, then decode it
        // forwards: it is a character only if it ends exactly at `end`. A lead
        // byte always starts a character since it is never a continuation.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80)
            --start;
        const Decoded d = decode_at(utf8, start);
        if (!d.valid || start + d.length != end || !is_white_space(d.c)) break;
        end = start;
    }
    return utf8.substr(begin, end - begin);
}

}  // namespace vorlane::unicode
