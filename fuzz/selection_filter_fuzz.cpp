// The selection text filter on arbitrary bytes, in both modes: whatever it
// accepts is the trimmed text and passes every rule on its own, surrounding
// white space never changes the answer, and a text accepted in normal mode is
// accepted alike in paragraph mode.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "capture/filter.h"
#include "core/unicode.h"

using namespace vorlane;

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool reference_has_letter(std::string_view text) {
    const std::u32string chars = unicode::utf8_to_utf32(text);
    return std::any_of(chars.begin(), chars.end(), [](char32_t c) { return unicode::is_alphabetic(c); });
}

void check_accepted(std::string_view text, const std::string& accepted, bool paragraph) {
    const std::string_view trimmed = unicode::trim_white_space(text);
    require(accepted == trimmed);
    require(!accepted.empty());
    require(unicode::count_code_points(accepted) <= (paragraph ? 1500u : 180u));
    require(static_cast<std::size_t>(std::count(accepted.begin(), accepted.end(), '\n')) + 1 <=
            (paragraph ? 25u : 2u));
    require(has_letter(accepted));
    const std::string lower = unicode::to_lower(accepted);
    for (std::string_view prefix : {"http://", "https://", "ftp://", "www.", "file://"})
        require(!std::string_view(lower).starts_with(prefix));
    require(!(accepted.size() >= 3 && accepted[1] == ':' && (accepted[2] == '/' || accepted[2] == '\\')));
    require(!accepted.starts_with("\\\\") && !accepted.starts_with('/'));
    // Accepting is stable: the accepted text passes again as it is.
    require(filter_selection_text(accepted, paragraph) == accepted);
}

void check_mode(std::string_view text, bool paragraph) {
    const auto result = filter_selection_text(text, paragraph);
    if (result) check_accepted(text, *result, paragraph);
    if (unicode::trim_white_space(text).empty()) require(!result);

    // White space around the selection (U+3000 and U+00A0 included) is
    // trimmed before any rule looks at the text.
    std::string padded = " \t\r\n\xe3\x80\x80";
    padded.append(text);
    padded.append("\xc2\xa0\n ");
    require(filter_selection_text(padded, paragraph) == result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    require(has_letter(text) == reference_has_letter(text));
    check_mode(text, false);
    check_mode(text, true);

    // Normal mode is the stricter one: at most two lines never reach the
    // paragraph mode's code and symbol tests.
    const auto normal = filter_selection_text(text, false);
    if (normal) require(filter_selection_text(text, true) == normal);
    return 0;
}
