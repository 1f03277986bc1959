#include "db/ranking.h"

#include <algorithm>

#include "core/unicode.h"

namespace vorlane {

const std::array<std::string_view, 56> CONTEXT_STOP_WORDS = {
    "the",  "and",  "for",   "that",  "this",   "with",   "from",  "have",  "were",  "been", "being", "are",
    "was",  "has",  "had",   "not",   "but",    "you",    "your",  "our",   "their", "they", "them",  "into",
    "onto", "over", "under", "about", "after",  "before", "when",  "where", "which", "what", "who",   "how",
    "can",  "will", "would", "could", "should", "may",    "might", "must",  "also",  "very", "more",  "most",
    "some", "any",  "all",   "one",   "two",    "its",    "his",   "her",
};

namespace {

bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return unicode::is_alphabetic(c);
}

bool is_stop_word(std::string_view token) {
    return std::find(CONTEXT_STOP_WORDS.begin(), CONTEXT_STOP_WORDS.end(), token) != CONTEXT_STOP_WORDS.end();
}

}  // namespace

std::optional<std::string> next_context_token(std::string_view& remaining, std::string_view ignore_lower) {
    while (!remaining.empty()) {
        // Skip separators, then take one run of letters.
        std::size_t pos = 0;
        std::size_t begin = remaining.size();
        while (pos < remaining.size()) {
            std::size_t at = pos;
            if (is_letter(unicode::next_code_point(remaining, pos))) {
                begin = at;
                break;
            }
        }
        if (begin == remaining.size()) {
            remaining = {};
            break;
        }
        std::size_t end = pos;
        while (end < remaining.size()) {
            std::size_t at = end;
            if (!is_letter(unicode::next_code_point(remaining, at))) break;
            end = at;
        }
        std::string_view piece = remaining.substr(begin, end - begin);
        remaining.remove_prefix(end);
        std::string token = unicode::to_lower(piece);
        if (token.size() < 3 || token == ignore_lower || is_stop_word(token)) continue;
        return token;
    }
    return std::nullopt;
}

std::vector<std::string> collect_context_tokens(std::string_view text, std::string_view ignore) {
    std::string ignore_lower = unicode::to_lower(ignore);
    std::vector<std::string> tokens;
    while (auto token = next_context_token(text, ignore_lower)) tokens.push_back(std::move(*token));
    return tokens;
}

std::vector<std::pair<std::size_t, std::int32_t>> score_senses(const std::vector<Sense>& senses,
                                                               const ContextSet& context,
                                                               std::string_view ignore) {
    std::string ignore_lower = unicode::to_lower(ignore);
    std::vector<std::pair<std::size_t, std::int32_t>> scores;
    scores.reserve(senses.size());
    for (std::size_t i = 0; i < senses.size(); ++i) {
        const Sense& sense = senses[i];
        std::string wording = sense.definition;
        if (sense.example) {
            wording += ' ';
            wording += *sense.example;
        }
        for (const auto& synonym : sense.synonyms) {
            wording += ' ';
            wording += synonym;
        }
        std::int32_t score = 0;
        std::string_view rest = wording;
        while (auto token = next_context_token(rest, ignore_lower)) {
            if (context.contains(*token)) ++score;
        }
        scores.emplace_back(i, score);
    }
    return scores;
}

void rank_senses_by_context(std::vector<Sense>& senses, std::string_view context, std::string_view lemma) {
    auto tokens = collect_context_tokens(context, lemma);
    if (tokens.empty()) return;
    ContextSet set(std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
    auto scores = score_senses(senses, set, lemma);
    bool any = std::any_of(scores.begin(), scores.end(), [](const auto& s) { return s.second > 0; });
    if (!any) return;
    std::stable_sort(scores.begin(), scores.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Sense> ordered;
    ordered.reserve(senses.size());
    for (const auto& [position, score] : scores) ordered.push_back(std::move(senses[position]));
    senses = std::move(ordered);
}

}  // namespace vorlane
