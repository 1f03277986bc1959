#include "capture/filter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/unicode.h"

namespace vorlane {

namespace {

struct Limits {
    std::size_t max_chars;
    std::size_t max_lines;
};

constexpr Limits kNormalLimits{180, 2};
constexpr Limits kParagraphLimits{1500, 25};

constexpr std::array<std::string_view, 5> kRejectedPrefixes = {"http://", "https://", "ftp://", "www.",
                                                               "file://"};
constexpr std::array<std::string_view, 9> kCodeLineStarts = {"//",  "/*",      "import ", "const ", "let ",
                                                             "fn ", "pub fn ", "def ",    "class "};
constexpr std::string_view kSymbolChars = "[]{|};<=>";

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        auto at = text.find('\n', start);
        auto line = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // A carriage return before the line feed belongs to the line break.
        if (at != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return lines;
}

bool is_code_line(std::string_view line) {
    if (line.ends_with(';') || line.ends_with('{') || line.ends_with('}')) return true;
    for (auto start : kCodeLineStarts)
        if (line.starts_with(start)) return true;
    return line.find("=>") != std::string_view::npos || line.find("::") != std::string_view::npos;
}

bool looks_like_code(std::string_view text) {
    std::size_t non_empty = 0;
    std::size_t code = 0;
    for (auto line : split_lines(text)) {
        auto trimmed = unicode::trim_white_space(line);
        if (trimmed.empty()) continue;
        ++non_empty;
        if (is_code_line(trimmed)) ++code;
    }
    if (non_empty < 3) return false;
    if (2 * code >= non_empty) return true;
    std::size_t symbols = 0;
    for (char c : text)
        if (kSymbolChars.find(c) != std::string_view::npos) ++symbols;
    std::size_t chars = std::max<std::size_t>(unicode::count_code_points(text), 1);
    return symbols >= 8 && symbols * 100 / chars > 5;
}

}  // namespace

bool has_letter(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size())
        if (unicode::is_alphabetic(unicode::next_code_point(text, pos))) return true;
    return false;
}

std::optional<std::string> filter_selection_text(std::string_view text, bool paragraph,
                                                 TextMargins* margins) {
    const auto t = unicode::trim_white_space(text);
    if (t.empty()) return std::nullopt;
    const Limits& limits = paragraph ? kParagraphLimits : kNormalLimits;
    if (unicode::count_code_points(t) > limits.max_chars) return std::nullopt;
    std::size_t lines = 1;
    for (char c : t)
        if (c == '\n') ++lines;
    if (lines > limits.max_lines) return std::nullopt;
    if (paragraph && looks_like_code(t)) return std::nullopt;

    const std::string lower = unicode::to_lower(t);
    for (auto prefix : kRejectedPrefixes)
        if (std::string_view(lower).starts_with(prefix)) return std::nullopt;
    if (t.size() >= 3 && t[1] == ':' && (t[2] == '/' || t[2] == '\\'))
        return std::nullopt;                         // a drive path: C:\ or C:/
    if (t.starts_with("\\\\")) return std::nullopt;  // a network path
    if (t.starts_with('/')) return std::nullopt;     // a path from the root
    if (!has_letter(t)) return std::nullopt;         // numbers, punctuation, symbols
    if (margins) {
        const auto before = static_cast<std::size_t>(t.data() - text.data());
        margins->leading = std::string(text.substr(0, before));
        margins->trailing = std::string(text.substr(before + t.size()));
    }
    return std::string(t);
}

}  // namespace vorlane
