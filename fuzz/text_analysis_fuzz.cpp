// The look-up's text analyses and the swap's form adaptation on arbitrary
// bytes: the phrase analysis, identifier parts, the context ranking of a
// small sense list, the spelling distance, adapt_inflection and adapt_case.
//
// Input: fields separated by 0x1F. Field 0 is the phrase / identifier /
// context sentence, field 1 the lemma to ignore or the old word, field 2 the
// replacement, and every further field one sense, whose pieces are separated
// by 0x1E: definition, example ("" for none), synonyms..., then after a 0x1D
// piece the antonyms.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii.h"
#include "core/unicode.h"
#include "db/phrase.h"
#include "db/ranking.h"
#include "db/suggestions.h"
#include "swapper/adapt.h"

using namespace vorlane;

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        auto at = text.find(separator, start);
        fields.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return fields;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Words as runs of non-White_Space code points, counted on the decoded text.
std::size_t reference_word_count(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (char32_t c : unicode::utf8_to_utf32(text)) {
        bool space = unicode::is_white_space(c);
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words;
}

// The phrase occurs in `lower` with no letter or digit touching either end.
bool occurs_as_whole_words(const std::u32string& lower, std::string_view phrase) {
    const std::u32string wanted = unicode::utf8_to_utf32(phrase);
    for (auto at = lower.find(wanted); at != std::u32string::npos; at = lower.find(wanted, at + 1)) {
        bool left_free = at == 0 || !unicode::is_alphanumeric(lower[at - 1]);
        std::size_t end = at + wanted.size();
        bool right_free = end == lower.size() || !unicode::is_alphanumeric(lower[end]);
        if (left_free && right_free) return true;
    }
    return false;
}

// The phrase occurs in the input itself, every character lower-cased on its
// own, with no letter or digit of the input touching either end. Lower-casing
// the whole text first can turn a letter into a letter and a mark (İ), which
// must not pass for a word boundary.
bool occurs_in_input(const std::u32string& text, std::string_view phrase) {
    const std::u32string wanted = unicode::utf8_to_utf32(phrase);
    for (std::size_t at = 0; at + wanted.size() <= text.size(); ++at) {
        bool match = true;
        for (std::size_t k = 0; k < wanted.size() && match; ++k)
            match = unicode::simple_lower(text[at + k]) == wanted[k];
        if (!match) continue;
        std::size_t end = at + wanted.size();
        if ((at == 0 || !unicode::is_alphanumeric(text[at - 1])) &&
            (end == text.size() || !unicode::is_alphanumeric(text[end])))
            return true;
    }
    return false;
}

void check_phrase(std::string_view text) {
    const PhraseAnalysis analysis = analyze_phrase(text);
    require(analysis.char_count == unicode::count_code_points(text));
    require(analysis.word_count == count_words(text));
    require(analysis.word_count == reference_word_count(text));

    // Every replacement is no longer than its phrase, so the simplified text
    // can only shrink.
    if (analysis.simplified_phrase) {
        require(!analysis.clutter_fixes.empty());
        require(*analysis.simplified_phrase != text);
        require(analysis.simplified_phrase->size() <= text.size());
        require(unicode::count_code_points(*analysis.simplified_phrase) <= analysis.char_count);
    }
    require(analysis.clutter_fixes.size() <= CLUTTER_PHRASES.size());

    // Fixes come straight from the table, in table order, one per row.
    std::size_t row = 0;
    for (const auto& fix : analysis.clutter_fixes) {
        while (row < CLUTTER_PHRASES.size() && CLUTTER_PHRASES[row].phrase != fix.original) ++row;
        require(row < CLUTTER_PHRASES.size());
        require(fix.concise == CLUTTER_PHRASES[row].replacement);
        require(fix.reason == CLUTTER_PHRASES[row].reason);
        ++row;
    }

    if (!unicode::is_valid_utf8(text)) return;
    if (analysis.simplified_phrase) require(unicode::is_valid_utf8(*analysis.simplified_phrase));
    // The first fix always finds its phrase in the untouched text, and no
    // later replacement can bring the text back.
    if (!analysis.clutter_fixes.empty()) require(analysis.simplified_phrase.has_value());
    // A row gives a fix exactly when its phrase stands as whole words, both
    // in the lower-cased text and in the input.
    const std::u32string lower = unicode::utf8_to_utf32(unicode::to_lower(text));
    const std::u32string chars = unicode::utf8_to_utf32(text);
    std::size_t expected = 0;
    for (const auto& entry : CLUTTER_PHRASES) {
        bool present = occurs_as_whole_words(lower, entry.phrase) && occurs_in_input(chars, entry.phrase);
        bool reported = std::any_of(analysis.clutter_fixes.begin(), analysis.clutter_fixes.end(),
                                    [&](const ClutterFix& fix) { return fix.original == entry.phrase; });
        require(present == reported);
        if (present) ++expected;
    }
    require(expected == analysis.clutter_fixes.size());
}

bool is_noise(std::string_view part) {
    return std::find(IDENTIFIER_NOISE_WORDS.begin(), IDENTIFIER_NOISE_WORDS.end(), part) !=
           IDENTIFIER_NOISE_WORDS.end();
}

void check_identifier(std::string_view word) {
    const std::vector<std::string> parts = identifier_parts(word);
    if (parts.empty()) return;
    require(parts.size() >= 2);
    require(word.size() >= 3);
    for (char32_t c : unicode::utf8_to_utf32(word)) require(!unicode::is_white_space(c));
    const bool valid = unicode::is_valid_utf8(word);
    std::size_t part_chars = 0;
    for (const auto& part : parts) {
        require(part.size() >= 2);
        require(part.find_first_of("_-0123456789 ") == std::string::npos);
        require(unicode::to_lower(part) == part);
        if (valid) require(unicode::is_valid_utf8(part));
        part_chars += unicode::count_code_points(part);
    }
    // Lower-casing grows a character into at most three.
    require(part_chars <= 3 * unicode::count_code_points(word));

    const std::string head = identifier_head_part(parts);
    require(std::find(parts.begin(), parts.end(), head) != parts.end());
    bool any_qualifies = false;
    std::size_t longest = 0;
    for (const auto& part : parts) {
        longest = std::max(longest, part.size());
        if (!is_noise(part) && part.size() >= 3) any_qualifies = true;
    }
    if (any_qualifies) {
        require(!is_noise(head) && head.size() >= 3);
        for (const auto& part : parts)
            if (!is_noise(part) && part.size() >= 3) require(part.size() <= head.size());
    } else {
        require(head.size() == longest);
    }
}

bool is_stop_word(std::string_view token) {
    return std::find(CONTEXT_STOP_WORDS.begin(), CONTEXT_STOP_WORDS.end(), token) != CONTEXT_STOP_WORDS.end();
}

Sense make_sense(std::string_view field, std::int32_t index) {
    Sense sense;
    sense.rank = index;  // identifies the sense after re-ordering
    bool antonyms = false;
    std::size_t piece_index = 0;
    for (auto piece : split(field, '\x1e')) {
        if (piece == "\x1d") {
            antonyms = true;
            continue;
        }
        if (piece_index == 0)
            sense.definition = piece;
        else if (piece_index == 1 && !piece.empty())
            sense.example = std::string(piece);
        else if (piece_index > 1)
            (antonyms ? sense.antonyms : sense.synonyms).emplace_back(piece);
        ++piece_index;
    }
    return sense;
}

bool same_sense(const Sense& a, const Sense& b) {
    return a.pos == b.pos && a.definition == b.definition && a.example == b.example &&
           a.synonyms == b.synonyms && a.antonyms == b.antonyms && a.rank == b.rank;
}

void check_ranking(std::string_view context, std::string_view lemma,
                   const std::vector<std::string_view>& fields) {
    const std::string lemma_lower = unicode::to_lower(lemma);
    const auto tokens = collect_context_tokens(context, lemma);
    const bool valid = unicode::is_valid_utf8(context);
    for (const auto& token : tokens) {
        require(token.size() >= 3);
        require(token != lemma_lower);
        require(!is_stop_word(token));
        require(unicode::to_lower(token) == token);
        if (valid) require(unicode::is_valid_utf8(token));
    }

    // An entry holds at most 16 senses.
    std::vector<Sense> senses;
    for (std::size_t i = 3; i < fields.size() && senses.size() < 16; ++i)
        senses.push_back(make_sense(fields[i], static_cast<std::int32_t>(senses.size())));
    const std::vector<Sense> original = senses;

    const ContextSet set(tokens.begin(), tokens.end());
    const auto scores = score_senses(senses, set, lemma);
    require(scores.size() == senses.size());
    for (std::size_t i = 0; i < scores.size(); ++i) {
        require(scores[i].first == i && scores[i].second >= 0);
        // Antonyms never count: dropping them changes no score.
        Sense plain = senses[i];
        plain.antonyms.clear();
        std::string wording = plain.definition;
        if (plain.example) wording += " " + *plain.example;
        for (const auto& synonym : plain.synonyms) wording += " " + synonym;
        require(static_cast<std::size_t>(scores[i].second) <= collect_context_tokens(wording, lemma).size());
        require(score_senses({plain}, set, lemma).front().second == scores[i].second);
    }

    rank_senses_by_context(senses, context, lemma);
    require(senses.size() == original.size());
    std::vector<bool> seen(original.size(), false);
    for (const auto& sense : senses) {
        require(sense.rank >= 0 && static_cast<std::size_t>(sense.rank) < original.size());
        require(!seen[sense.rank]);
        seen[sense.rank] = true;
        require(same_sense(sense, original[sense.rank]));
    }
    const bool any_score = !tokens.empty() && std::any_of(scores.begin(), scores.end(),
                                                          [](const auto& s) { return s.second > 0; });
    for (std::size_t i = 0; i < senses.size(); ++i) {
        if (!any_score) {
            require(senses[i].rank == static_cast<std::int32_t>(i));
        } else if (i > 0) {
            // Highest score first, equal scores in dictionary order.
            auto before = scores[senses[i - 1].rank].second;
            auto here = scores[senses[i].rank].second;
            require(before > here || (before == here && senses[i - 1].rank < senses[i].rank));
        }
    }
}

void check_distance(std::string_view left, std::string_view right) {
    // The distance table is quadratic by design; the look-up only compares
    // single words, so short pieces say everything.
    std::u32string a = unicode::utf8_to_utf32(left.substr(0, 64));
    std::u32string b = unicode::utf8_to_utf32(right.substr(0, 64));
    const std::size_t d = optimal_string_alignment(a, b);
    require(d == optimal_string_alignment(b, a));
    require(optimal_string_alignment(a, a) == 0);
    require((d == 0) == (a == b));
    require(d <= std::max(a.size(), b.size()));
    require(d >= (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()));
    if (!b.empty()) {
        std::u32string shorter = b.substr(0, b.size() - 1);
        require(d <= optimal_string_alignment(a, shorter) + 1);
    }
    if (a.size() >= 2) {
        std::u32string swapped = a;
        std::swap(swapped[0], swapped[1]);
        require(optimal_string_alignment(a, swapped) <= 1);
    }
}

bool has_space(std::string_view text) { return text.find(' ') != std::string_view::npos; }

void check_adapt(std::string_view old_word, std::string_view replacement) {
    const bool valid = unicode::is_valid_utf8(old_word) && unicode::is_valid_utf8(replacement);
    const std::string o = unicode::to_lower(unicode::trim_white_space(old_word));
    const std::string r = unicode::to_lower(unicode::trim_white_space(replacement));

    const std::string inflected = adapt_inflection(old_word, replacement);
    if (valid) require(unicode::is_valid_utf8(inflected));
    if (o.empty() || r.empty() || has_space(o) || has_space(r) || o.size() <= 3)
        require(inflected == replacement);
    if (!o.ends_with("ing") && !o.ends_with("ed") && !o.ends_with("ly") && !o.ends_with("s"))
        require(inflected == replacement);
    if (inflected != replacement) {
        // Built from the trimmed, lower-cased replacement: at most its last
        // two bytes give way, and at most four are added.
        const std::size_t kept = r.size() >= 2 ? r.size() - 2 : 0;
        require(inflected.size() + 2 >= r.size() && inflected.size() <= r.size() + 4);
        require(std::string_view(inflected).substr(0, kept) == std::string_view(r).substr(0, kept));
    }

    const std::string cased = adapt_case(old_word, inflected);
    if (valid) require(unicode::is_valid_utf8(cased));
    if (inflected.empty() || unicode::trim_white_space(old_word).empty()) require(cased == inflected);
    bool letters = false;
    for (char32_t c : unicode::utf8_to_utf32(unicode::trim_white_space(old_word)))
        letters = letters || unicode::is_alphabetic(c);
    if (!letters) require(cased == inflected);
    if (is_ascii(inflected)) {
        // ASCII letters change case one for one: same length, same letters.
        require(cased.size() == inflected.size());
        for (std::size_t i = 0; i < cased.size(); ++i)
            require(ascii::to_lower(cased[i]) == ascii::to_lower(inflected[i]));
        require(adapt_case(old_word, cased) == cased);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto fields = split(input, '\x1f');
    const std::string_view first = fields[0];
    const std::string_view second = fields.size() > 1 ? fields[1] : std::string_view();
    const std::string_view third = fields.size() > 2 ? fields[2] : std::string_view();

    check_phrase(first);
    check_identifier(first);
    check_identifier(second);
    check_ranking(first, second, fields);
    check_distance(second, third);
    check_adapt(second, third);
    return 0;
}
