#pragma once

// The look-up: a selected word or phrase, with the sentence around it, into
// one LookupResult. The custom glossary wins over the dictionary; a miss
// proposes spellings. The dictionary lock is held only for the dictionary
// queries; the user database is never open while it is held.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "db/records.h"

namespace vorlane {

inline constexpr const char* kCustomWordSql =
    "SELECT id, word, pos, definition, synonyms, created_at\n"
    "             FROM custom_words WHERE word = ?1 COLLATE NOCASE LIMIT 1";
inline constexpr const char* kInflectedFormsSql =
    "SELECT lemma FROM forms WHERE inflected = ?1 COLLATE NOCASE";
inline constexpr const char* kHeadWordSql =
    "SELECT id, lemma, phonetic, derivations FROM words WHERE lemma = ?1 COLLATE NOCASE LIMIT 1";
inline constexpr const char* kSensesSql =
    "SELECT pos, definition, example, synonyms, antonyms, rank\n"
    "             FROM senses\n"
    "             WHERE word_id = ?1\n"
    "             ORDER BY rank ASC, id ASC\n"
    "             LIMIT 16";

inline constexpr std::size_t kMaxSenses = 16;
inline constexpr std::size_t kFreqSenses = 4;
inline constexpr std::size_t kFreqSynonymsPerSense = 6;
inline constexpr std::size_t kMaxFreqSynonyms = 24;

class PendingHistory;

// `text` is what was selected or typed; `context` the sentence around it.
// With `history` the look-up's history write is left to it, to be made
// after the answer.
Result<LookupResult> lookup_text(const DbState& db, std::string_view text,
                                 std::optional<std::string_view> context = std::nullopt,
                                 PendingHistory* history = nullptr);

// The steps, exposed for their tests and benchmarks.

// The dictionary phase alone, under the dictionary lock: candidates (the
// cleaned word, then the head part of result.code_tokens), their forms and
// stems, then senses ranked by `context` and synonym frequencies (true), or
// the spelling suggestions of a one-word miss (false). Fills `result`'s
// entry fields and, when found, lookup_ms.
Result<bool> lookup_in_dictionary(const DbState& db, std::string_view cleaned, std::size_t word_count,
                                  std::optional<std::string_view> context, LookupResult& result);

// Trimmed text without leading and trailing characters that are neither
// alphanumeric nor '-' nor '\''.
std::string_view clean_lookup_word(std::string_view trimmed);

// Dictionary spellings to try for `lower` after its forms: the suffix-rule
// stems (cats -> cat, running -> runn, runne, run).
std::vector<std::string> suffix_stems(std::string_view lower);

// "SELECT LOWER(lemma), freq FROM words WHERE lemma COLLATE NOCASE IN (?,?,...)".
std::string synonym_freqs_sql(std::size_t count);

// Up to 24 distinct lower-cased synonyms: the first 6 of each of the first 4 senses.
std::vector<std::string> gather_freq_synonyms(const std::vector<Sense>& senses);

}  // namespace vorlane
