#include "lexicon_builder/ipa.h"

#include <algorithm>
#include <array>

namespace vorlane::lexicon {

namespace {

struct Phone {
    std::string_view arpabet;
    std::string_view ipa;
};

constexpr std::array<Phone, 15> kVowels{{
    {"AA", "ɑ"},
    {"AE", "æ"},
    {"AH", "ʌ"},
    {"AO", "ɔ"},
    {"AW", "aʊ"},
    {"AY", "aɪ"},
    {"EH", "ɛ"},
    {"ER", "ɝ"},
    {"EY", "eɪ"},
    {"IH", "ɪ"},
    {"IY", "i"},
    {"OW", "oʊ"},
    {"OY", "ɔɪ"},
    {"UH", "ʊ"},
    {"UW", "u"},
}};

constexpr std::array<Phone, 24> kConsonants{{
    {"B", "b"},  {"CH", "tʃ"}, {"D", "d"},  {"DH", "ð"}, {"F", "f"},  {"G", "ɡ"}, {"HH", "h"}, {"JH", "dʒ"},
    {"K", "k"},  {"L", "l"},   {"M", "m"},  {"N", "n"},  {"NG", "ŋ"}, {"P", "p"}, {"R", "ɹ"},  {"S", "s"},
    {"SH", "ʃ"}, {"T", "t"},   {"TH", "θ"}, {"V", "v"},  {"W", "w"},  {"Y", "j"}, {"Z", "z"},  {"ZH", "ʒ"},
}};

// Consonant clusters that may open an English syllable (beyond any single consonant but NG).
constexpr std::array<std::string_view, 38> kOnsets{{
    "P R",  "B R", "T R", "D R", "K R", "G R",  "F R", "TH R", "SH R",  "P L",   "B L",   "K L",   "G L",
    "F L",  "S L", "S P", "S T", "S K", "S M",  "S N", "S W",  "S F",   "T W",   "D W",   "K W",   "G W",
    "TH W", "P Y", "B Y", "F Y", "K Y", "HH Y", "M Y", "V Y",  "S P R", "S T R", "S K R", "S P L",
}};

struct Segment {
    std::string_view phone;  // without the stress digit
    int stress = -1;         // -1 for consonants
};

std::vector<std::string_view> split_phones(std::string_view phones) {
    std::vector<std::string_view> out;
    while (!phones.empty()) {
        auto space = phones.find(' ');
        auto token = phones.substr(0, space);
        if (!token.empty()) out.push_back(token);
        if (space == std::string_view::npos) break;
        phones.remove_prefix(space + 1);
    }
    return out;
}

bool is_onset(const std::vector<Segment>& segments, std::size_t from, std::size_t to) {
    if (to - from == 0) return true;
    if (to - from == 1) return segments[from].phone != "NG";
    std::string cluster;
    for (std::size_t i = from; i < to; ++i) {
        if (!cluster.empty()) cluster += ' ';
        cluster += segments[i].phone;
    }
    return std::find(kOnsets.begin(), kOnsets.end(), cluster) != kOnsets.end();
}

}  // namespace

std::optional<std::string> arpabet_to_ipa(std::string_view phones) {
    std::vector<Segment> segments;
    for (auto token : split_phones(phones)) {
        Segment segment{token, -1};
        char last = token.back();
        if (last >= '0' && last <= '2') {
            segment.phone = token.substr(0, token.size() - 1);
            segment.stress = last - '0';
            bool known = std::any_of(kVowels.begin(), kVowels.end(),
                                     [&](const Phone& p) { return p.arpabet == segment.phone; });
            if (!known) return std::nullopt;
        } else if (std::none_of(kConsonants.begin(), kConsonants.end(),
                                [&](const Phone& p) { return p.arpabet == token; })) {
            return std::nullopt;
        }
        segments.push_back(segment);
    }
    if (segments.empty()) return std::nullopt;

    // Where each stressed syllable starts: after the previous vowel, keep the
    // longest run of consonants before this vowel that can open a syllable.
    std::vector<int> mark_before(segments.size() + 1, -1);
    std::size_t previous_vowel_end = 0;
    bool seen_vowel = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].stress < 0) continue;
        std::size_t start = i;
        if (!seen_vowel) {
            start = 0;
        } else {
            while (start > previous_vowel_end && is_onset(segments, start - 1, i)) --start;
        }
        if (segments[i].stress > 0) mark_before[start] = segments[i].stress;
        previous_vowel_end = i + 1;
        seen_vowel = true;
    }

    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (mark_before[i] == 1) out += "ˈ";
        if (mark_before[i] == 2) out += "ˌ";
        const auto& s = segments[i];
        if (s.stress >= 0) {
            if (s.stress == 0 && s.phone == "AH") {
                out += "ə";
            } else if (s.stress == 0 && s.phone == "ER") {
                out += "ɚ";
            } else {
                out += std::find_if(kVowels.begin(), kVowels.end(), [&](const Phone& p) {
                           return p.arpabet == s.phone;
                       })->ipa;
            }
        } else {
            out += std::find_if(kConsonants.begin(), kConsonants.end(), [&](const Phone& p) {
                       return p.arpabet == s.phone;
                   })->ipa;
        }
    }
    return out;
}

int final_vowel_stress(std::string_view phones) {
    int stress = -1;
    for (auto token : split_phones(phones)) {
        char last = token.back();
        if (last >= '0' && last <= '2') stress = last - '0';
    }
    return stress;
}

}  // namespace vorlane::lexicon
