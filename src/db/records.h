#pragma once

// The records one look-up produces, and their two JSON forms, built by one
// tree for both (core/json.h): the page form (compact text, declaration
// order) and the host form (a JSON tree whose objects keep their members
// sorted by key).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json.h"

namespace vorlane {

struct Sense {
    std::string pos;
    std::string definition;
    std::optional<std::string> example;
    std::vector<std::string> synonyms;
    std::vector<std::string> antonyms;
    std::int32_t rank = 0;
};

struct WordDerivation {
    std::string word;
    std::string pos;
};

struct ClutterFix {
    std::string original;
    std::string concise;
    std::string reason;
};

struct PhraseAnalysis {
    std::uint64_t word_count = 0;
    std::uint64_t char_count = 0;
    std::vector<ClutterFix> clutter_fixes;
    std::optional<std::string> simplified_phrase;
};

inline constexpr const char* kSourceLexicon = "lexicon";
inline constexpr const char* kSourceCustom = "custom";

struct LookupResult {
    std::string query;
    std::string lemma;
    std::optional<std::string> phonetic;
    bool found = false;
    std::vector<Sense> senses;
    std::unordered_map<std::string, std::int32_t> synonym_freqs;
    std::vector<WordDerivation> derivations;
    std::vector<std::string> suggestions;
    std::vector<std::string> code_tokens;
    std::optional<PhraseAnalysis> phrase_analysis;
    std::string source = kSourceLexicon;
    double lookup_ms = 0.0;
    bool is_stowed = false;
};

// The tree of both forms: PageJson for the page, HostJson for the host.
template <typename J>
J lookup_result_tree(const LookupResult& result);
extern template PageJson lookup_result_tree<PageJson>(const LookupResult&);
extern template HostJson lookup_result_tree<HostJson>(const LookupResult&);

// Page form, appended to `out`.
void serialize_lookup_result(const LookupResult& result, std::string& out);

// Host form.
HostJson build_lookup_result_json(const LookupResult& result);
HostJson build_senses_json(const std::vector<Sense>& senses);
HostJson build_synonym_freqs_json(const std::unordered_map<std::string, std::int32_t>& freqs);
HostJson build_derivations_json(const std::vector<WordDerivation>& derivations);
HostJson build_phrase_analysis_json(const std::optional<PhraseAnalysis>& analysis);
// Sets object["lookup_ms"]: the number, or null when it is not finite.
void put_lookup_ms_json(HostJson& object, double lookup_ms);

// Reads the stored derivations column: a JSON array whose elements are
// objects with string members "word" and "pos" (others ignored) or
// [word, pos] pairs. NULL or anything that does not read completely gives an
// empty list.
std::vector<WordDerivation> read_derivations(const std::optional<std::string>& text);

}  // namespace vorlane
