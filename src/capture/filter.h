#pragma once

// Decides whether a captured text is something a person would look up: a
// word, a phrase or, in paragraph mode, a passage of prose. Empty and overlong
// text, source code, web addresses and file paths are turned away.

#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The white space a selection held before and after its text. A swap pastes
// it back around the word, so the text beside the selection stays as it was
// (a double-click in some editors takes the space after the word along).
struct TextMargins {
    std::string leading;
    std::string trailing;
    bool operator==(const TextMargins&) const = default;
};

// The trimmed text when accepted, nullopt when rejected; `margins`, when
// given, receives what the trim took off an accepted text.
std::optional<std::string> filter_selection_text(std::string_view text, bool paragraph,
                                                 TextMargins* margins = nullptr);

// True when the text holds at least one alphabetic character.
bool has_letter(std::string_view text);

}  // namespace vorlane
