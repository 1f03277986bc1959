#pragma once

// Decides whether a captured text is something a person would look up: a
// word, a phrase or, in paragraph mode, a passage of prose. Empty and overlong
// text, source code, web addresses and file paths are turned away.

#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The trimmed text when accepted, nullopt when rejected.
std::optional<std::string> filter_selection_text(std::string_view text, bool paragraph);

// True when the text holds at least one alphabetic character.
bool has_letter(std::string_view text);

}  // namespace vorlane
