#include "db/records.h"

#include <cmath>

#include "db/json_forms.h"

namespace vorlane {

namespace {

void write_sense(PageJsonWriter& w, const Sense& sense) {
    w.begin_object();
    w.key("pos").string(sense.pos);
    w.key("definition").string(sense.definition);
    w.key("example").optional_string(sense.example);
    w.key("synonyms").string_array(sense.synonyms);
    w.key("antonyms").string_array(sense.antonyms);
    w.key("rank").int64(sense.rank);
    w.end_object();
}

void write_phrase_analysis(PageJsonWriter& w, const PhraseAnalysis& analysis) {
    w.begin_object();
    w.key("word_count").uint64(analysis.word_count);
    w.key("char_count").uint64(analysis.char_count);
    w.key("clutter_fixes").begin_array();
    for (const auto& fix : analysis.clutter_fixes) {
        w.begin_object();
        w.key("original").string(fix.original);
        w.key("concise").string(fix.concise);
        w.key("reason").string(fix.reason);
        w.end_object();
    }
    w.end_array();
    w.key("simplified_phrase").optional_string(analysis.simplified_phrase);
    w.end_object();
}

}  // namespace

void serialize_lookup_result(const LookupResult& result, std::string& out) {
    PageJsonWriter w(out);
    w.begin_object();
    w.key("query").string(result.query);
    w.key("lemma").string(result.lemma);
    w.key("phonetic").optional_string(result.phonetic);
    w.key("found").boolean(result.found);
    w.key("senses").begin_array();
    for (const auto& sense : result.senses) write_sense(w, sense);
    w.end_array();
    w.key("synonym_freqs").begin_object();
    for (const auto& [word, freq] : result.synonym_freqs) w.key(word).int64(freq);
    w.end_object();
    w.key("derivations").begin_array();
    for (const auto& d : result.derivations) {
        w.begin_object().key("word").string(d.word).key("pos").string(d.pos).end_object();
    }
    w.end_array();
    w.key("suggestions").string_array(result.suggestions);
    w.key("code_tokens").string_array(result.code_tokens);
    w.key("phrase_analysis");
    if (result.phrase_analysis)
        write_phrase_analysis(w, *result.phrase_analysis);
    else
        w.null();
    w.key("source").string(result.source);
    w.key("lookup_ms").number(result.lookup_ms);
    w.key("is_stowed").boolean(result.is_stowed);
    w.end_object();
}

nlohmann::json build_senses_json(const std::vector<Sense>& senses) {
    auto array = nlohmann::json::array();
    for (const auto& sense : senses) {
        nlohmann::json object = nlohmann::json::object();
        object["pos"] = sense.pos;
        object["definition"] = sense.definition;
        object["example"] = optional_json(sense.example);
        object["synonyms"] = sense.synonyms;
        object["antonyms"] = sense.antonyms;
        object["rank"] = sense.rank;
        array.push_back(std::move(object));
    }
    return array;
}

nlohmann::json build_synonym_freqs_json(const std::unordered_map<std::string, std::int32_t>& freqs) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [word, freq] : freqs) object[word] = freq;
    return object;
}

nlohmann::json build_derivations_json(const std::vector<WordDerivation>& derivations) {
    auto array = nlohmann::json::array();
    for (const auto& d : derivations) array.push_back({{"word", d.word}, {"pos", d.pos}});
    return array;
}

nlohmann::json build_phrase_analysis_json(const std::optional<PhraseAnalysis>& analysis) {
    if (!analysis) return nullptr;
    auto fixes = nlohmann::json::array();
    for (const auto& fix : analysis->clutter_fixes)
        fixes.push_back({{"original", fix.original}, {"concise", fix.concise}, {"reason", fix.reason}});
    nlohmann::json object = nlohmann::json::object();
    object["word_count"] = analysis->word_count;
    object["char_count"] = analysis->char_count;
    object["clutter_fixes"] = std::move(fixes);
    object["simplified_phrase"] = optional_json(analysis->simplified_phrase);
    return object;
}

void put_lookup_ms_json(nlohmann::json& object, double lookup_ms) {
    object["lookup_ms"] = std::isfinite(lookup_ms) ? nlohmann::json(lookup_ms) : nlohmann::json(nullptr);
}

nlohmann::json build_lookup_result_json(const LookupResult& result) {
    nlohmann::json object = nlohmann::json::object();
    object["query"] = result.query;
    object["lemma"] = result.lemma;
    object["phonetic"] = optional_json(result.phonetic);
    object["found"] = result.found;
    object["senses"] = build_senses_json(result.senses);
    object["synonym_freqs"] = build_synonym_freqs_json(result.synonym_freqs);
    object["derivations"] = build_derivations_json(result.derivations);
    object["suggestions"] = result.suggestions;
    object["code_tokens"] = result.code_tokens;
    object["phrase_analysis"] = build_phrase_analysis_json(result.phrase_analysis);
    object["source"] = result.source;
    put_lookup_ms_json(object, result.lookup_ms);
    object["is_stowed"] = result.is_stowed;
    return object;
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
