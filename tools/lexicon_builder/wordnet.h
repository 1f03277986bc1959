#pragma once

// Readers for the WordNet database files: data.* synset lines, index.* lemma
// lines, index.sense tag counts and the morphology exception lists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vorlane::lexicon {

// Declaration order is the tie-break order of part-of-speech groups.
enum class Pos : std::uint8_t { noun, verb, adj, adv };
inline constexpr int kPosCount = 4;

const char* pos_name(Pos pos);
// 'n', 'v', 'a', 's' (adjective satellite), 'r'; also the ss_type digits 1-5 of sense keys.
std::optional<Pos> pos_from_code(char code);

struct Pointer {
    std::string symbol;
    Pos target_pos = Pos::noun;
    std::uint32_t target_offset = 0;
    int source = 0;  // word number in this synset, 0 = the whole synset
    int target = 0;  // word number in the target synset, 0 = the whole synset
};

struct Synset {
    Pos pos = Pos::noun;
    std::uint32_t offset = 0;
    std::vector<std::string> words;  // as written in the file: underscores, case kept, markers stripped
    std::vector<Pointer> pointers;
    std::string gloss;
};

// One line of data.noun / data.verb / data.adj / data.adv. Licence lines
// (starting with spaces) are not synsets: callers skip them.
Result<Synset> parse_data_line(std::string_view line);

// "word(a)" / "word(p)" / "word(ip)" -> "word".
std::string_view strip_adjective_marker(std::string_view word);
// Underscores become spaces.
std::string display_lemma(std::string_view word);

struct Gloss {
    std::string definition;
    std::vector<std::string> examples;  // without their quotes
};
// Splits at ';' outside double quotes: quoted parts are examples, the rest
// is the definition (its parts joined again with "; ").
Gloss split_gloss(std::string_view gloss);
// The first example containing the word (ignoring ASCII case), else the first one.
std::optional<std::string> pick_example(const std::vector<std::string>& examples, std::string_view word);

struct IndexEntry {
    std::string lemma;  // lower case, underscores
    Pos pos = Pos::noun;
    std::vector<std::uint32_t> offsets;  // in sense-number order
};
Result<IndexEntry> parse_index_line(std::string_view line);

struct SenseTag {
    std::string lemma;  // lower case, underscores
    Pos pos = Pos::noun;
    long tag_count = 0;
};
Result<SenseTag> parse_sense_index_line(std::string_view line);

struct Exception {
    std::string inflected;  // underscores turned into spaces
    std::vector<std::string> lemmas;
};
// One line of a .exc file: "geese goose".
std::optional<Exception> parse_exception_line(std::string_view line);

// Text helpers shared by the builder.
// Calls fn for every line (without its line break).
template <typename Fn>
void for_each_line(std::string_view text, Fn&& fn) {
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace vorlane::lexicon
