#include "lexicon_builder/lexicon.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

#include "core/ascii.h"
#include "core/format.h"
#include "lexicon_builder/inflect.h"
#include "lexicon_builder/ipa.h"
#include "lexicon_builder/js_literal.h"

namespace vorlane::lexicon {

namespace {

std::uint64_t synset_key(Pos pos, std::uint32_t offset) {
    return (static_cast<std::uint64_t>(pos) << 32) | offset;
}

using SynsetMap = std::unordered_map<std::uint64_t, Synset>;

// What the index files say about one lemma (lower case, spaces).
struct LemmaEntry {
    std::array<std::vector<std::uint32_t>, kPosCount> offsets;  // per part of speech, in sense-number order
    std::array<long, kPosCount> tag_counts{};
    std::array<bool, kPosCount> present{};
};

// Case-insensitive de-duplicating list that keeps the first spelling.
void add_unique(std::vector<std::string>& list, std::string word) {
    for (const auto& existing : list)
        if (ascii::equal_ignoring_case(existing, word)) return;
    list.push_back(std::move(word));
}

int freq_of(const std::unordered_map<std::string, int>& freqs, std::string_view word) {
    auto it = freqs.find(ascii::to_lower(word));
    return it == freqs.end() ? 0 : it->second;
}

Result<SynsetMap> read_synsets(const SourceTexts& sources) {
    SynsetMap synsets;
    for (int p = 0; p < kPosCount; ++p) {
        std::string error;
        for_each_line(sources.data[p], [&](std::string_view line) {
            if (!error.empty() || line.empty() || line.front() == ' ') return;  // licence header
            auto synset = parse_data_line(line);
            if (!synset) {
                error = synset.error();
                return;
            }
            // Satellites live in data.adj with the head adjectives: one offset space per file.
            synset->pos = static_cast<Pos>(p);
            auto key = synset_key(synset->pos, synset->offset);
            synsets.emplace(key, std::move(*synset));
        });
        if (!error.empty()) return make_error(error);
    }
    return synsets;
}

Result<std::map<std::string, LemmaEntry>> read_index(const SourceTexts& sources) {
    std::map<std::string, LemmaEntry> lemmas;
    for (int p = 0; p < kPosCount; ++p) {
        std::string error;
        for_each_line(sources.index[p], [&](std::string_view line) {
            if (!error.empty() || line.empty() || line.front() == ' ') return;
            auto entry = parse_index_line(line);
            if (!entry) {
                error = entry.error();
                return;
            }
            auto& lemma = lemmas[display_lemma(entry->lemma)];
            auto& offsets = lemma.offsets[p];
            for (auto offset : entry->offsets)
                if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
                    offsets.push_back(offset);
            lemma.present[p] = true;
        });
        if (!error.empty()) return make_error(error);
    }
    std::string error;
    for_each_line(sources.sense_index, [&](std::string_view line) {
        if (!error.empty() || line.empty()) return;
        auto tag = parse_sense_index_line(line);
        if (!tag) {
            error = tag.error();
            return;
        }
        auto it = lemmas.find(display_lemma(tag->lemma));
        if (it != lemmas.end()) it->second.tag_counts[static_cast<int>(tag->pos)] += tag->tag_count;
    });
    if (!error.empty()) return make_error(error);
    return lemmas;
}

// The words of a pointer's target: one word, or all of them for a whole-synset pointer.
std::vector<std::string> target_words(const Synset& target, int word_number) {
    std::vector<std::string> out;
    if (word_number == 0) {
        for (const auto& w : target.words) out.push_back(display_lemma(w));
    } else if (word_number <= static_cast<int>(target.words.size())) {
        out.push_back(display_lemma(target.words[word_number - 1]));
    }
    return out;
}

struct Assembly {
    const SynsetMap& synsets;
    const std::unordered_map<std::string, int>& freqs;
    const std::unordered_map<std::string, std::string>& pronunciations;
    Lexicon lexicon;

    void add_word(const std::string& key, const LemmaEntry& entry) {
        WordRow word;
        word.id = static_cast<std::int64_t>(lexicon.words.size()) + 1;
        word.lemma = key;
        word.freq = freq_of(freqs, key);
        word.phonetic = phonetic_for(key, pronunciations);

        // Part-of-speech groups by their total tag counts, most used first.
        std::vector<int> order;
        for (int p = 0; p < kPosCount; ++p)
            if (entry.present[p]) order.push_back(p);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return entry.tag_counts[a] > entry.tag_counts[b]; });

        std::set<std::pair<std::string, Pos>> derivations_seen;
        bool lemma_cased = false;
        int rank = 0;
        for (int p : order) {
            for (auto offset : entry.offsets[p]) {
                auto it = synsets.find(synset_key(static_cast<Pos>(p), offset));
                if (it == synsets.end()) continue;
                const Synset& synset = it->second;
                int word_number = 0;
                for (std::size_t i = 0; i < synset.words.size(); ++i)
                    if (ascii::equal_ignoring_case(display_lemma(synset.words[i]), key)) {
                        word_number = static_cast<int>(i) + 1;
                        break;
                    }
                if (!lemma_cased && word_number > 0) {
                    word.lemma = display_lemma(synset.words[word_number - 1]);
                    lemma_cased = true;
                }
                add_sense(word, synset, word_number, ++rank, derivations_seen);
            }
        }
        lexicon.words.push_back(std::move(word));
    }

    void add_sense(WordRow& word, const Synset& synset, int word_number, int rank,
                   std::set<std::pair<std::string, Pos>>& derivations_seen) {
        SenseRow sense;
        sense.id = static_cast<std::int64_t>(lexicon.senses.size()) + 1;
        sense.word_id = word.id;
        sense.pos = synset.pos;
        sense.rank = rank;
        auto gloss = split_gloss(synset.gloss);
        sense.definition = std::move(gloss.definition);
        sense.example = pick_example(gloss.examples, word.lemma);

        for (const auto& w : synset.words) {
            auto synonym = display_lemma(w);
            if (!ascii::equal_ignoring_case(synonym, word.lemma))
                add_unique(sense.synonyms, std::move(synonym));
        }
        std::stable_sort(sense.synonyms.begin(), sense.synonyms.end(),
                         [&](const auto& a, const auto& b) { return freq_of(freqs, a) > freq_of(freqs, b); });

        // Antonyms, derivations and pertainyms link one word to another: only
        // the pointers whose source is this word count.
        for (const auto& pointer : synset.pointers) {
            bool antonym = pointer.symbol == "!";
            bool derivation = pointer.symbol == "+" || pointer.symbol == "\\";
            if (!antonym && !derivation) continue;
            if (pointer.source != word_number || word_number == 0) continue;
            auto target = synsets.find(synset_key(pointer.target_pos, pointer.target_offset));
            if (target == synsets.end()) continue;
            for (auto& other : target_words(target->second, pointer.target)) {
                if (ascii::equal_ignoring_case(other, word.lemma)) continue;
                if (antonym) {
                    add_unique(sense.antonyms, std::move(other));
                } else if (derivations_seen.emplace(ascii::to_lower(other), target->second.pos).second) {
                    word.derivations.push_back(Derivation{std::move(other), target->second.pos});
                }
            }
        }
        lexicon.senses.push_back(std::move(sense));
    }
};

std::vector<FormRow> build_forms(const SourceTexts& sources, const std::map<std::string, LemmaEntry>& lemmas,
                                 const std::vector<WordRow>& words,
                                 const std::unordered_map<std::string, int>& freqs,
                                 const std::unordered_map<std::string, std::string>& pronunciations) {
    std::unordered_map<std::string, const WordRow*> by_key;
    for (const auto& word : words) by_key.emplace(ascii::to_lower(word.lemma), &word);
    auto is_real_word = [&](const std::string& form) {
        return freqs.count(form) != 0 || pronunciations.count(form) != 0;
    };

    std::set<std::pair<std::string, std::string>> forms;
    auto add = [&](std::string inflected, const WordRow& word) {
        if (!ascii::equal_ignoring_case(inflected, word.lemma))
            forms.emplace(std::move(inflected), word.lemma);
    };

    for (const auto& [key, entry] : lemmas) {
        auto word = by_key.find(key);
        if (word == by_key.end()) continue;
        auto pron = pronunciations.find(key);
        int stress = pron == pronunciations.end() ? -1 : final_vowel_stress(pron->second);
        for (int p = 0; p < kPosCount; ++p) {
            if (!entry.present[p]) continue;
            for (auto& form : regular_inflections(key, static_cast<Pos>(p), stress))
                if (is_real_word(form)) add(std::move(form), *word->second);
        }
    }
    for (const auto& text : sources.exceptions) {
        for_each_line(text, [&](std::string_view line) {
            auto exception = parse_exception_line(line);
            if (!exception) return;
            for (const auto& lemma : exception->lemmas) {
                auto word = by_key.find(ascii::to_lower(lemma));
                if (word != by_key.end()) add(ascii::to_lower(exception->inflected), *word->second);
            }
        });
    }

    std::vector<FormRow> out;
    out.reserve(forms.size());
    for (const auto& [inflected, lemma] : forms) out.push_back(FormRow{inflected, lemma});
    return out;
}

}  // namespace

std::unordered_map<std::string, int> frequencies_from_ranking(const std::vector<std::string>& ranked) {
    std::unordered_map<std::string, int> out;
    out.reserve(ranked.size());
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        auto freq = static_cast<int>(std::lround(1e8 / static_cast<double>(i + 1)));
        out.emplace(ascii::to_lower(ranked[i]), freq);
    }
    return out;
}

std::unordered_map<std::string, std::string> pronunciations_from_entries(
    std::vector<std::pair<std::string, std::string>> entries) {
    std::unordered_map<std::string, std::string> out;
    out.reserve(entries.size());
    for (auto& [word, phones] : entries) {
        if (word.ends_with(")") && word.find('(') != std::string::npos)
            continue;  // alternative pronunciation
        out.emplace(ascii::to_lower(word), std::move(phones));
    }
    return out;
}

std::optional<std::string> phonetic_for(std::string_view lemma,
                                        const std::unordered_map<std::string, std::string>& pronunciations) {
    std::string ipa;
    std::string_view rest = lemma;
    while (!rest.empty()) {
        auto space = rest.find(' ');
        auto part = rest.substr(0, space);
        if (!part.empty()) {
            auto it = pronunciations.find(ascii::to_lower(part));
            if (it == pronunciations.end()) return std::nullopt;
            auto converted = arpabet_to_ipa(it->second);
            if (!converted) return std::nullopt;
            if (!ipa.empty()) ipa += ' ';
            ipa += *converted;
        }
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    if (ipa.empty()) return std::nullopt;
    return "/" + ipa + "/";
}

Result<Lexicon> build_lexicon(const SourceTexts& sources) {
    auto ranked = parse_js_string_array(sources.frequency_list);
    if (!ranked) return make_error("frequency list: " + ranked.error());
    auto freqs = frequencies_from_ranking(*ranked);
    auto entries = parse_js_string_object(sources.pronunciations);
    if (!entries) return make_error("pronunciations: " + entries.error());
    auto pronunciations = pronunciations_from_entries(std::move(*entries));

    auto synsets = read_synsets(sources);
    if (!synsets) return std::move(synsets).take_error();
    auto lemmas = read_index(sources);
    if (!lemmas) return std::move(lemmas).take_error();

    Assembly assembly{*synsets, freqs, pronunciations, {}};
    for (const auto& [key, entry] : *lemmas) assembly.add_word(key, entry);
    auto forms = build_forms(sources, *lemmas, assembly.lexicon.words, freqs, pronunciations);
    assembly.lexicon.forms = std::move(forms);
    return std::move(assembly.lexicon);
}

}  // namespace vorlane::lexicon
