#pragma once

// Two pure text analyses the look-up runs before any database work: the
// wordiness fixes of a phrase, and the parts of a code identifier
// (getUserName -> get, user, name) whose head part becomes a second
// dictionary candidate.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"

namespace vorlane {

struct ClutterPhrase {
    std::string_view phrase;
    std::string_view replacement;
    std::string_view reason;
};

extern const std::array<ClutterPhrase, 39> CLUTTER_PHRASES;
extern const std::array<std::string_view, 20> IDENTIFIER_NOISE_WORDS;

// For an input of two or more words. A table phrase counts only where it
// stands as whole words, so "every badge" holds no "very bad".
PhraseAnalysis analyze_phrase(std::string_view text);

// Lower-case parts of a snake_case, kebab-case or camelCase word; empty when
// the word is not identifier-like or fewer than two parts of 2+ bytes remain.
std::vector<std::string> identifier_parts(std::string_view word);

// The longest part that is not a noise word (the last among equals), else the
// longest part. `parts` holds at least two entries.
std::string identifier_head_part(const std::vector<std::string>& parts);

// Whitespace-separated words (runs of non-White_Space characters).
std::size_t count_words(std::string_view text);

}  // namespace vorlane
