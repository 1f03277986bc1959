#pragma once

// Assembles the dictionary rows from the source texts: one word per lemma
// (ignoring case), its senses in WordNet order, and the inflected forms.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "lexicon_builder/wordnet.h"

namespace vorlane::lexicon {

struct Derivation {
    std::string word;
    Pos pos = Pos::noun;
};

struct WordRow {
    std::int64_t id = 0;
    std::string lemma;
    std::optional<std::string> phonetic;
    std::vector<Derivation> derivations;
    int freq = 0;
};

struct SenseRow {
    std::int64_t id = 0;
    std::int64_t word_id = 0;
    Pos pos = Pos::noun;
    std::string definition;
    std::optional<std::string> example;
    std::vector<std::string> synonyms;
    std::vector<std::string> antonyms;
    int rank = 0;
};

struct FormRow {
    std::string inflected;
    std::string lemma;
};

struct Lexicon {
    std::vector<WordRow> words;
    std::vector<SenseRow> senses;
    std::vector<FormRow> forms;
};

// The file contents, indexed by Pos where there is one per part of speech.
struct SourceTexts {
    std::array<std::string, kPosCount> data;        // data.noun, data.verb, data.adj, data.adv
    std::array<std::string, kPosCount> index;       // index.noun ...
    std::string sense_index;                        // index.sense
    std::array<std::string, kPosCount> exceptions;  // noun.exc, verb.exc, adj.exc, adv.exc
    std::string frequency_list;                     // popular-english-words/words.js
    std::string pronunciations;                     // cmu-pronouncing-dictionary/index.js
};

// Word -> occurrences per billion words, round(1e8 / rank) with rank 1 for
// the first word; a word listed twice keeps its better rank.
std::unordered_map<std::string, int> frequencies_from_ranking(const std::vector<std::string>& ranked);

// Lower-case word -> ARPAbet of its first pronunciation ("word(2)" variants dropped).
std::unordered_map<std::string, std::string> pronunciations_from_entries(
    std::vector<std::pair<std::string, std::string>> entries);

// "/ˈɹʌn/"; a multi-word lemma joins its words' pronunciations when all are known.
std::optional<std::string> phonetic_for(std::string_view lemma,
                                        const std::unordered_map<std::string, std::string>& pronunciations);

Result<Lexicon> build_lexicon(const SourceTexts& sources);

}  // namespace vorlane::lexicon
