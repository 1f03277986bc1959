#include "db/phrase.h"

#include <algorithm>
#include <optional>

#include "core/ascii.h"
#include "core/unicode.h"
#include "db/text_scan.h"

namespace vorlane {

const std::array<ClutterPhrase, 39> CLUTTER_PHRASES = {{
    {"in order to", "to", "Wordy infinitive"},
    {"due to the fact that", "because", "Wordy conjunction"},
    {"at this point in time", "now", "Wordy time phrase"},
    {"at the present time", "currently", "Wordy time phrase"},
    {"in the event that", "if", "Wordy conditional"},
    {"for the purpose of", "for", "Wordy preposition"},
    {"with regard to", "regarding", "Wordy preposition"},
    {"with respect to", "about", "Wordy preposition"},
    {"in spite of the fact that", "although", "Wordy conjunction"},
    {"a large number of", "many", "Wordy quantifier"},
    {"the majority of", "most", "Wordy quantifier"},
    {"a small number of", "few", "Wordy quantifier"},
    {"make a decision", "decide", "Nominalized verb"},
    {"take into consideration", "consider", "Nominalized verb"},
    {"come to a conclusion", "conclude", "Nominalized verb"},
    {"give an indication of", "indicate", "Nominalized verb"},
    {"has the ability to", "can", "Wordy modal"},
    {"is able to", "can", "Wordy modal"},
    {"on a daily basis", "daily", "Wordy adverbial"},
    {"on a regular basis", "regularly", "Wordy adverbial"},
    {"prior to", "before", "Stiff phrasing"},
    {"subsequent to", "after", "Stiff phrasing"},
    {"in close proximity to", "near", "Wordy phrasing"},
    {"until such time as", "until", "Wordy phrasing"},
    {"very good", "excellent", "Weak intensifier"},
    {"very bad", "terrible", "Weak intensifier"},
    {"very big", "huge", "Weak intensifier"},
    {"very small", "tiny", "Weak intensifier"},
    {"very fast", "rapid", "Weak intensifier"},
    {"very slow", "sluggish", "Weak intensifier"},
    {"very important", "crucial", "Weak intensifier"},
    {"very clear", "obvious", "Weak intensifier"},
    {"very simple", "effortless", "Weak intensifier"},
    {"very hard", "difficult", "Weak intensifier"},
    {"each and every", "every", "Redundant pair"},
    {"first and foremost", "first", "Redundant pair"},
    {"basic fundamentals", "fundamentals", "Redundant modifier"},
    {"end result", "result", "Redundant modifier"},
    {"past history", "history", "Redundant modifier"},
}};

const std::array<std::string_view, 20> IDENTIFIER_NOISE_WORDS = {
    "is",  "has", "get", "set", "use", "on",  "to",  "by",  "id",  "max",
    "min", "num", "str", "btn", "cfg", "ctx", "req", "res", "err", "tmp",
};

namespace {

// The character touching a match on either side must not be a word
// character, or "every badge" would hold "very bad".
bool stands_alone(std::string_view text, std::size_t begin, std::size_t end) {
    if (begin > 0 && text_scan::is_word_char(text_scan::code_point_before(text, begin))) return false;
    if (end < text.size()) {
        std::size_t pos = end;
        if (text_scan::is_word_char(unicode::next_code_point(text, pos))) return false;
    }
    return true;
}

bool contains_whole(std::string_view lower, std::string_view phrase) {
    for (auto at = lower.find(phrase); at != std::string_view::npos; at = lower.find(phrase, at + 1)) {
        if (stands_alone(lower, at, at + phrase.size())) return true;
    }
    return false;
}

struct Span {
    std::size_t begin;
    std::size_t end;
};

// Characters of `text` from `begin` that lower-case one by one to the ASCII
// `phrase`; the end of the run, or nothing.
std::optional<std::size_t> match_caseless(std::string_view text, std::size_t begin, std::string_view phrase) {
    std::size_t pos = begin;
    for (char want : phrase) {
        if (pos >= text.size()) return std::nullopt;
        auto byte = static_cast<unsigned char>(text[pos]);
        char32_t lowered;
        if (byte < 0x80) {
            ++pos;
            lowered = static_cast<unsigned char>(ascii::to_lower(static_cast<char>(byte)));
        } else {
            lowered = unicode::simple_lower(unicode::next_code_point(text, pos));
        }
        if (lowered != static_cast<unsigned char>(want)) return std::nullopt;
    }
    return pos;
}

std::optional<Span> find_whole_caseless(std::string_view text, std::string_view phrase) {
    auto first = static_cast<unsigned char>(phrase.front());
    for (std::size_t at = 0; at < text.size(); ++at) {
        auto byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) == 0x80) continue;  // inside a character
        bool may_start = byte >= 0x80 || ascii::to_lower(static_cast<char>(byte)) == static_cast<char>(first);
        if (!may_start) continue;
        auto end = match_caseless(text, at, phrase);
        if (end && stands_alone(text, at, *end)) return Span{at, *end};
    }
    return std::nullopt;
}

bool is_lower_char(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0x80 && unicode::is_lowercase(c)); }

bool is_upper_char(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0x80 && unicode::is_uppercase(c)); }

bool is_noise_word(std::string_view part) {
    return std::find(IDENTIFIER_NOISE_WORDS.begin(), IDENTIFIER_NOISE_WORDS.end(), part) !=
           IDENTIFIER_NOISE_WORDS.end();
}

}  // namespace

std::size_t count_words(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        bool space = unicode::is_white_space(unicode::next_code_point(text, pos));
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words;
}

PhraseAnalysis analyze_phrase(std::string_view text) {
    PhraseAnalysis analysis;
    std::string lower = unicode::to_lower(text);
    std::string simplified(text);
    for (const auto& row : CLUTTER_PHRASES) {
        // Lower-casing the whole text can turn one letter into a letter and a
        // mark (U+0130 becomes i and U+0307), and the mark would pass for a
        // word boundary; so the phrase must stand alone in the text as well.
        if (!contains_whole(lower, row.phrase) || !find_whole_caseless(text, row.phrase)) continue;
        analysis.clutter_fixes.push_back(
            {std::string(row.phrase), std::string(row.replacement), std::string(row.reason)});
        auto span = find_whole_caseless(simplified, row.phrase);
        if (!span) continue;  // an earlier replacement took it away
        std::size_t pos = span->begin;
        std::string replacement(row.replacement);
        if (is_upper_char(unicode::next_code_point(simplified, pos)) && !replacement.empty() &&
            replacement[0] >= 'a' && replacement[0] <= 'z') {
            replacement[0] = static_cast<char>(replacement[0] - 32);
        }
        simplified.replace(span->begin, span->end - span->begin, replacement);
    }
    analysis.word_count = count_words(text);
    analysis.char_count = unicode::count_code_points(text);
    if (!analysis.clutter_fixes.empty() && simplified != text)
        analysis.simplified_phrase = std::move(simplified);
    return analysis;
}

std::vector<std::string> identifier_parts(std::string_view word) {
    if (word.size() < 3) return {};
    std::u32string chars = unicode::utf8_to_utf32(word);
    bool separated = false;
    bool camel = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if (c == ' ' || unicode::is_white_space(c)) return {};
        if (c == '_' || c == '-') separated = true;
        if (i > 0 && is_lower_char(chars[i - 1]) && is_upper_char(c)) camel = true;
    }
    if (!separated && !camel) return {};

    std::vector<std::string> parts;
    std::u32string current;
    auto end_part = [&] {
        if (current.empty()) return;
        parts.push_back(unicode::to_lower(unicode::utf32_to_utf8(current)));
        current.clear();
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x80 && unicode::is_alphabetic(c));
        if (!letter) {
            end_part();
            continue;
        }
        bool prev_lower = i > 0 && is_lower_char(chars[i - 1]);
        bool next_lower = i + 1 < chars.size() && is_lower_char(chars[i + 1]);
        if (!current.empty() && is_upper_char(c) && (prev_lower || next_lower)) end_part();
        current.push_back(c);
    }
    end_part();

    std::erase_if(parts, [](const std::string& part) { return part.size() < 2; });
    if (parts.size() < 2) return {};
    return parts;
}

std::string identifier_head_part(const std::vector<std::string>& parts) {
    const std::string* choice = nullptr;
    for (const auto& part : parts) {
        if (is_noise_word(part) || part.size() < 3) continue;
        if (!choice || part.size() >= choice->size()) choice = &part;
    }
    if (!choice) {
        for (const auto& part : parts) {
            if (!choice || part.size() >= choice->size()) choice = &part;
        }
    }
    return choice ? *choice : std::string();
}

}  // namespace vorlane
