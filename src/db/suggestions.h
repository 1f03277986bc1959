#pragma once

// Spelling suggestions for a word the dictionary lacks: up to five one-word
// lemmas within an optimal-string-alignment distance of 2, closest first,
// then most frequent.

#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.h"

namespace vorlane {

inline constexpr const char* kSpellingCandidatesSql =
    "SELECT lemma, freq FROM words\n"
    "         WHERE freq > 0\n"
    "           AND LENGTH(lemma) BETWEEN ?1 AND ?2\n"
    "           AND lemma NOT LIKE '% %'\n"
    "           AND (lemma LIKE ?3 COLLATE NOCASE OR freq > 35000)\n"
    "         ORDER BY freq DESC\n"
    "         LIMIT 2500";

// Levenshtein distance plus swaps of two adjacent characters.
std::size_t optimal_string_alignment(std::u32string_view a, std::u32string_view b);

// Runs on the dictionary connection, whose lock the caller holds. Never
// fails: a database failure only shortens the list.
std::vector<std::string> spelling_suggestions(sqlite::Connection& lexicon, std::string_view word);

}  // namespace vorlane
