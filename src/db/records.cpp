#include "db/records.h"

#include <cmath>
#include <type_traits>

namespace vorlane {

namespace {

template <typename J>
J sense_tree(const Sense& sense) {
    J j = J::object();
    j["pos"] = sense.pos;
    j["definition"] = sense.definition;
    j["example"] = optional_value<J>(sense.example);
    j["synonyms"] = sense.synonyms;
    j["antonyms"] = sense.antonyms;
    j["rank"] = sense.rank;
    return j;
}

template <typename J>
J senses_tree(const std::vector<Sense>& senses) {
    J list = J::array();
    for (const auto& sense : senses) list.push_back(sense_tree<J>(sense));
    return list;
}

// Members in the map's own order for the page; the host's tree sorts them.
template <typename J>
J synonym_freqs_tree(const std::unordered_map<std::string, std::int32_t>& freqs) {
    J j = J::object();
    for (const auto& [word, freq] : freqs) j[word] = freq;
    return j;
}

template <typename J>
J derivations_tree(const std::vector<WordDerivation>& derivations) {
    J list = J::array();
    for (const auto& d : derivations) {
        J j = J::object();
        j["word"] = d.word;
        j["pos"] = d.pos;
        list.push_back(std::move(j));
    }
    return list;
}

template <typename J>
J phrase_analysis_tree(const std::optional<PhraseAnalysis>& analysis) {
    if (!analysis) return J();
    J fixes = J::array();
    for (const auto& fix : analysis->clutter_fixes) {
        J j = J::object();
        j["original"] = fix.original;
        j["concise"] = fix.concise;
        j["reason"] = fix.reason;
        fixes.push_back(std::move(j));
    }
    J j = J::object();
    j["word_count"] = analysis->word_count;
    j["char_count"] = analysis->char_count;
    j["clutter_fixes"] = std::move(fixes);
    j["simplified_phrase"] = optional_value<J>(analysis->simplified_phrase);
    return j;
}

// The page gets the time as written text, in the shortest form that reads
// back and with a plain exponent (1e-7, where the library writes 1e-07 and
// not always the shortest digits); the host's tree holds the number itself.
template <typename J>
J lookup_ms_value(double lookup_ms) {
    if constexpr (std::is_same_v<J, PageJson>) {
        std::string text;
        append_json_double(text, lookup_ms);
        return raw_json<J>(text);
    } else {
        return std::isfinite(lookup_ms) ? J(lookup_ms) : J();
    }
}

}  // namespace

template <typename J>
J lookup_result_tree(const LookupResult& result) {
    J j = J::object();
    j["query"] = result.query;
    j["lemma"] = result.lemma;
    j["phonetic"] = optional_value<J>(result.phonetic);
    j["found"] = result.found;
    j["senses"] = senses_tree<J>(result.senses);
    j["synonym_freqs"] = synonym_freqs_tree<J>(result.synonym_freqs);
    j["derivations"] = derivations_tree<J>(result.derivations);
    j["suggestions"] = result.suggestions;
    j["code_tokens"] = result.code_tokens;
    j["phrase_analysis"] = phrase_analysis_tree<J>(result.phrase_analysis);
    j["source"] = result.source;
    j["lookup_ms"] = lookup_ms_value<J>(result.lookup_ms);
    j["is_stowed"] = result.is_stowed;
    return j;
}

template PageJson lookup_result_tree<PageJson>(const LookupResult&);
template HostJson lookup_result_tree<HostJson>(const LookupResult&);

void serialize_lookup_result(const LookupResult& result, std::string& out) {
    append_compact_json(out, lookup_result_tree<PageJson>(result));
}

HostJson build_lookup_result_json(const LookupResult& result) { return lookup_result_tree<HostJson>(result); }

HostJson build_senses_json(const std::vector<Sense>& senses) { return senses_tree<HostJson>(senses); }

HostJson build_synonym_freqs_json(const std::unordered_map<std::string, std::int32_t>& freqs) {
    return synonym_freqs_tree<HostJson>(freqs);
}

HostJson build_derivations_json(const std::vector<WordDerivation>& derivations) {
    return derivations_tree<HostJson>(derivations);
}

HostJson build_phrase_analysis_json(const std::optional<PhraseAnalysis>& analysis) {
    return phrase_analysis_tree<HostJson>(analysis);
}

void put_lookup_ms_json(HostJson& object, double lookup_ms) {
    object["lookup_ms"] = lookup_ms_value<HostJson>(lookup_ms);
}

std::vector<WordDerivation> read_derivations(const std::optional<std::string>& text) {
    if (!text) return {};
    auto parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    std::vector<WordDerivation> list;
    if (!parsed.is_array()) return list;
    list.reserve(parsed.size());
    for (const auto& element : parsed) {
        if (element.is_object()) {
            auto word = element.find("word");
            auto pos = element.find("pos");
            if (word == element.end() || pos == element.end() || !word->is_string() || !pos->is_string())
                return {};
            list.push_back({word->get<std::string>(), pos->get<std::string>()});
        } else if (element.is_array() && element.size() == 2 && element[0].is_string() &&
                   element[1].is_string()) {
            list.push_back({element[0].get<std::string>(), element[1].get<std::string>()});
        } else {
            return {};
        }
    }
    return list;
}

}  // namespace vorlane
