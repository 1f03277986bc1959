#include "ai_context/records.h"

#include <set>

namespace vorlane {
namespace {

using Json = nlohmann::json;

// Parses the whole text; fails on a known top-level key given twice (the
// JSON library itself would silently keep the last one).
Result<Json> parse_record(std::string_view text, const std::set<std::string>& fields) {
    std::vector<std::set<std::string>> seen;
    bool duplicate = false;
    Json::parser_callback_t check = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            seen.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!seen.empty()) seen.pop_back();
        } else if (event == Json::parse_event_t::key && seen.size() == 1) {
            const auto& key = parsed.get_ref<const std::string&>();
            if (fields.count(key) && !seen.back().insert(key).second) duplicate = true;
        }
        return true;
    };
    try {
        Json value = Json::parse(text.begin(), text.end(), check);
        if (duplicate) return make_error("duplicate field");
        return value;
    } catch (const Json::exception& e) {
        return make_error(e.what());
    }
}

Result<std::optional<std::string>> optional_text(const Json& v) {
    if (v.is_null()) return std::optional<std::string>();
    if (!v.is_string()) return make_error("expected a string");
    return std::optional<std::string>(v.get<std::string>());
}

Result<std::optional<std::vector<std::string>>> optional_texts(const Json& v) {
    using Out = std::optional<std::vector<std::string>>;
    if (v.is_null()) return Out();
    if (!v.is_array()) return make_error("expected an array");
    std::vector<std::string> out;
    for (const auto& item : v) {
        if (!item.is_string()) return make_error("expected an array of strings");
        out.push_back(item.get<std::string>());
    }
    return Out(std::move(out));
}

const Json& member_or_null(const Json& object, const char* key) {
    static const Json null_value;
    auto it = object.find(key);
    return it == object.end() ? null_value : *it;
}

}  // namespace

Result<RawAiPayload> read_raw_ai_payload(std::string_view text) {
    const Json v =
        VORLANE_TRY(parse_record(text, {"contextual_meaning", "better_alternatives", "native_gloss"}));
    const Json *meaning, *alternatives, *gloss;
    if (v.is_object()) {
        meaning = &member_or_null(v, "contextual_meaning");
        alternatives = &member_or_null(v, "better_alternatives");
        gloss = &member_or_null(v, "native_gloss");
    } else if (v.is_array() && v.size() == 3) {
        meaning = &v[0];
        alternatives = &v[1];
        gloss = &v[2];
    } else {
        return make_error("expected a record");
    }
    RawAiPayload payload;
    payload.contextual_meaning = VORLANE_TRY(optional_text(*meaning));
    payload.better_alternatives = VORLANE_TRY(optional_texts(*alternatives));
    payload.native_gloss = VORLANE_TRY(optional_text(*gloss));
    return payload;
}

Result<RawRewritePayload> read_raw_rewrite_payload(std::string_view text) {
    const Json v = VORLANE_TRY(parse_record(text, {"rewritten"}));
    const Json* rewritten;
    if (v.is_object())
        rewritten = &member_or_null(v, "rewritten");
    else if (v.is_array() && v.size() == 1)
        rewritten = &v[0];
    else
        return make_error("expected a record");
    return RawRewritePayload{VORLANE_TRY(optional_text(*rewritten))};
}

// Built once for both forms: the ordered tree keeps declaration order for
// the page, the plain tree sorts its keys for the host.
template <typename J>
J explanation_tree(const ContextExplanation& e) {
    J j;
    j["contextual_meaning"] = e.contextual_meaning;
    j["better_alternatives"] = e.better_alternatives;
    j["native_gloss"] = optional_value<J>(e.native_gloss);
    j["provider_used"] = e.provider_used;
    return j;
}

template <typename J>
J rewrite_tree(const RewriteResult& r) {
    J j;
    j["rewritten"] = r.rewritten;
    j["style"] = r.style;
    j["provider_used"] = r.provider_used;
    return j;
}

std::string serialize_context_explanation(const ContextExplanation& e) {
    return compact_json(explanation_tree<PageJson>(e));
}

HostJson build_context_explanation_json(const ContextExplanation& e) { return explanation_tree<HostJson>(e); }

std::string serialize_rewrite_result(const RewriteResult& r) {
    return compact_json(rewrite_tree<PageJson>(r));
}

HostJson build_rewrite_result_json(const RewriteResult& r) { return rewrite_tree<HostJson>(r); }

}  // namespace vorlane
