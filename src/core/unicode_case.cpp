// Case mapping. Whole texts use the full mappings (a character may become
// several, ß -> SS) and, for lower-casing, the final-sigma rule; that is what
// Rust's str::to_lowercase / to_uppercase do, so words compare the same way.

#include <algorithm>

#include "core/ascii.h"
#include "core/unicode.h"
#include "core/unicode_tables.h"

namespace vorlane::unicode {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

char32_t map_simple(char32_t c, const tables::CaseRun* runs, std::size_t count) {
    const tables::CaseRun* end = runs + count;
    const tables::CaseRun* it =
        std::upper_bound(runs, end, c, [](char32_t v, const tables::CaseRun& r) { return v < r.first; });
    if (it == runs) return c;
    --it;
    const char32_t offset = c - it->first;
    if (offset % it->stride != 0 || offset / it->stride >= it->count) return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + it->delta);
}

const tables::SpecialCase* find_special(char32_t c, const tables::SpecialCase* table, std::size_t count) {
    const tables::SpecialCase* end = table + count;
    const tables::SpecialCase* it =
        std::lower_bound(table, end, c, [](const tables::SpecialCase& s, char32_t v) { return s.from < v; });
    return it != end && it->from == c ? it : nullptr;
}

void append_special(std::string& out, const tables::SpecialCase& s) {
    for (char32_t c : s.to) {
        if (c == 0) break;
        append_utf8(out, c);
    }
}

bool is_cased(char32_t c) { return (tables::flags_of(c) & tables::kCased) != 0; }
bool is_case_ignorable(char32_t c) { return (tables::flags_of(c) & tables::kCaseIgnorable) != 0; }

// After skipping case-ignorable characters from `pos` on, the next one is cased.
bool cased_follows(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const char32_t c = next_code_point(text, pos);
        if (!is_case_ignorable(c)) return is_cased(c);
    }
    return false;
}

// Copies a run of ASCII bytes starting at `pos`, mapped by `map`, and answers
// where the run ends.
template <typename Map>
std::size_t copy_ascii_run(std::string& out, std::string_view text, std::size_t pos, Map map) {
    std::size_t end = pos;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    const std::size_t at = out.size();
    out.resize(at + (end - pos));
    for (std::size_t i = pos; i < end; ++i) out[at + (i - pos)] = map(text[i]);
    return end;
}

char ascii_lower(char b) { return ascii::to_lower(b); }
char ascii_upper(char b) { return ascii::to_upper(b); }

}  // namespace

char32_t simple_lower(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
    return map_simple(c, tables::kLowerRuns, tables::kLowerRunCount);
}

char32_t simple_upper(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(ascii_upper(static_cast<char>(c)));
    return map_simple(c, tables::kUpperRuns, tables::kUpperRunCount);
}

std::string to_lower(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Whether the last character that is not case-ignorable was cased: the
    // context before a capital sigma.
    bool cased_before = false;
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            const std::size_t begin = pos;
            pos = copy_ascii_run(out, utf8, pos, ascii_lower);
            for (std::size_t i = pos; i > begin; --i) {
                const auto b = static_cast<char32_t>(static_cast<unsigned char>(utf8[i - 1]));
                if (!is_case_ignorable(b)) {
                    cased_before = is_cased(b);
                    break;
                }
            }
            continue;
        }
        const char32_t c = next_code_point(utf8, pos);
        const std::uint8_t flags = tables::flags_of(c);
        // Only cased characters that are not lower-case already have a
        // lower-case mapping (the generator checks that).
        if (!(flags & tables::kCased) || (flags & tables::kLowercase)) {
            append_utf8(out, c);
        } else if (c == kCapitalSigma) {
            append_utf8(out, cased_before && !cased_follows(utf8, pos) ? kFinalSigma : kSmallSigma);
        } else if (const auto* special = find_special(c, tables::kSpecialLower, tables::kSpecialLowerCount)) {
            append_special(out, *special);
        } else {
            append_utf8(out, map_simple(c, tables::kLowerRuns, tables::kLowerRunCount));
        }
        if (!(flags & tables::kCaseIgnorable)) cased_before = (flags & tables::kCased) != 0;
    }
    return out;
}

std::string to_upper(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            pos = copy_ascii_run(out, utf8, pos, ascii_upper);
            continue;
        }
        const char32_t c = next_code_point(utf8, pos);
        const std::uint8_t flags = tables::flags_of(c);
        const tables::SpecialCase* special = nullptr;
        if (flags & tables::kSpecialUpperCase)
            special = find_special(c, tables::kSpecialUpper, tables::kSpecialUpperCount);
        if (special)
            append_special(out, *special);
        else if ((flags & tables::kCased) && !(flags & tables::kUppercase))
            append_utf8(out, map_simple(c, tables::kUpperRuns, tables::kUpperRunCount));
        else
            append_utf8(out, c);
    }
    return out;
}

}  // namespace vorlane::unicode
