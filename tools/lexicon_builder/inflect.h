#pragma once

// Regular English inflections of a lemma. Candidates only: the builder keeps
// those that are real words.

#include <string>
#include <string_view>
#include <vector>

#include "lexicon_builder/wordnet.h"

namespace vorlane::lexicon {

// Whether a final consonant doubles before -ed/-ing/-er/-est ("stop" ->
// "stopped", "visit" -> "visited"). final_stress is the stress of the last
// vowel from the pronunciation dictionary, -1 when unknown (then only a
// one-syllable word doubles).
bool doubles_final_consonant(std::string_view word, int final_stress);

// Nouns: plurals. Verbs: -s, -ed, -ing. Adjectives and adverbs not in -ly: -er, -est.
// Only plain lower-case words (letters a-z) are inflected.
std::vector<std::string> regular_inflections(std::string_view lemma, Pos pos, int final_stress);

}  // namespace vorlane::lexicon
