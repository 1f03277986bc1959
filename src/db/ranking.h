#pragma once

// Moves the senses whose wording shares words with the context sentence to
// the front: a plain overlap count, no weights, no stemming.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "db/records.h"

namespace vorlane {

extern const std::array<std::string_view, 56> CONTEXT_STOP_WORDS;

using ContextSet = std::unordered_set<std::string>;

// One step over `remaining` (advanced past what it consumed): the next
// lower-case piece of 3+ bytes between non-alphabetic characters that is
// neither `ignore_lower` nor a stop word; nothing at the end of the text.
std::optional<std::string> next_context_token(std::string_view& remaining, std::string_view ignore_lower);

// All tokens of `text` in order, repeats included; `ignore` is lower-cased once.
std::vector<std::string> collect_context_tokens(std::string_view text, std::string_view ignore);

// (position, score) per sense, in sense order: how many tokens of the sense's
// definition, example and synonyms are in `context`, every occurrence counted.
std::vector<std::pair<std::size_t, std::int32_t>> score_senses(const std::vector<Sense>& senses,
                                                               const ContextSet& context,
                                                               std::string_view ignore);

// Stable re-ordering by score, highest first; unchanged when no sense scores.
void rank_senses_by_context(std::vector<Sense>& senses, std::string_view context, std::string_view lemma);

}  // namespace vorlane
