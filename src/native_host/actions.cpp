#include "native_host/actions.h"

#include "core/format.h"
#include "core/unicode.h"
#include "native_host/names.h"
#include "swapper/adapt.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace vorlane {
namespace {

constexpr std::string_view kDefaultSourceApp = "Browser Sidebar";

const HostJson* field(const HostJson& payload, std::string_view name) {
    if (!payload.is_object()) return nullptr;
    auto it = payload.find(name);
    return it == payload.end() ? nullptr : &*it;
}

// The field as text when it is a JSON string; anything else counts as absent.
std::optional<std::string> get_json_text(const HostJson& payload, std::string_view name) {
    const HostJson* value = field(payload, name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::string trimmed_text(const HostJson& payload, std::string_view name) {
    auto text = get_json_text(payload, name);
    return text ? std::string(unicode::trim_white_space(*text)) : std::string();
}

std::vector<std::string> read_string_list(const HostJson& payload, std::string_view name) {
    std::vector<std::string> out;
    const HostJson* value = field(payload, name);
    if (value == nullptr || !value->is_array()) return out;
    for (const auto& element : *value)
        if (element.is_string()) out.push_back(element.get<std::string>());
    return out;
}

std::string get_source_app_or_default(const HostJson& payload) {
    return get_json_text(payload, "source_app").value_or(std::string(kDefaultSourceApp));
}

NativeResponse ok(HostJson data, const std::optional<HostJson>& id) {
    return make_success_response(std::move(data), id);
}

NativeResponse failed(std::string_view code, std::string error, const std::optional<HostJson>& id) {
    return make_error_response(code, std::move(error), id);
}

NativeResponse ping(const std::optional<HostJson>& id, HostBackend& backend) {
    AppSettings settings = backend.settings_or_defaults();
    HostJson data = HostJson::object();
    data["version"] = kAppVersion;
    data["settings"] = backend.settings_json(settings);
    data["lexicon_stats"] = backend.lexicon_stats();
    return ok(std::move(data), id);
}

NativeResponse lookup(const HostJson& payload, const std::optional<HostJson>& id, HostBackend& backend) {
    std::string word = trimmed_text(payload, "word");
    if (word.empty()) return failed("BAD_REQUEST", "Missing word to look up.", id);
    std::optional<std::string> context;
    if (std::string sentence = trimmed_text(payload, "context_sentence"); !sentence.empty())
        context = std::move(sentence);
    auto result = backend.lookup(word, context);
    if (!result) return failed("LOOKUP_ERROR", result.error(), id);
    HostJson data = HostJson::object();
    data["result"] = std::move(result).value();
    data["settings"] = backend.settings_json(backend.settings_or_defaults());
    return ok(std::move(data), id);
}

NativeResponse adapt_swap(const HostJson& payload, const std::optional<HostJson>& id) {
    std::string original = get_json_text(payload, "original").value_or("");
    std::string replacement = get_json_text(payload, "replacement").value_or("");
    HostJson data = HostJson::object();
    data["final_word"] = adapt_case(original, adapt_inflection(original, replacement));
    return ok(std::move(data), id);
}

NativeResponse toggle_stow(const HostJson& payload, const std::optional<HostJson>& id, HostBackend& backend) {
    StowRequest request;
    request.word = trimmed_text(payload, "word");
    if (request.word.empty()) return failed("BAD_REQUEST", "Missing word.", id);
    request.definition = trimmed_text(payload, "definition");
    request.selected_pos = get_json_text(payload, "selected_pos");
    request.context_sentence = get_json_text(payload, "context_sentence");
    request.source_app = get_source_app_or_default(payload);
    request.synonyms = read_string_list(payload, "synonyms");
    auto stowed = backend.toggle_stow(request);
    if (!stowed) return failed("DB_ERROR", stowed.error(), id);
    return ok(HostJson{{"is_stowed", *stowed}}, id);
}

// The browser drops any answer over 1 MiB, and a large vault would pass it:
// the list then holds the newest items that fit, in order, with "truncated"
// added. An item too large to fit even alone is left out, so that it cannot
// hide the others.
NativeResponse list_items(Result<HostJson> items, const std::optional<HostJson>& id) {
    if (!items) return failed("DB_ERROR", items.error(), id);
    NativeResponse whole = ok(HostJson{{"items", std::move(items).value()}}, id);
    auto body = serialize_native_response(whole);
    if (!body || body->size() <= kMaxAnswerBytes) return whole;

    auto envelope =
        serialize_native_response(ok(HostJson{{"items", HostJson::array()}, {"truncated", true}}, id));
    if (!envelope || envelope->size() >= kMaxAnswerBytes) return whole;  // answered as too large
    const std::size_t capacity = kMaxAnswerBytes - envelope->size();
    std::size_t room = capacity;
    HostJson kept = HostJson::array();
    for (auto& item : (*whole.data)["items"]) {
        const std::size_t size = compact_json(item).size();
        if (size > capacity) continue;
        const std::size_t needed = size + (kept.empty() ? 0 : 1);  // the comma
        if (needed > room) break;
        room -= needed;
        kept.push_back(std::move(item));
    }
    return ok(HostJson{{"items", std::move(kept)}, {"truncated", true}}, id);
}

NativeResponse delete_stowed(const HostJson& payload, const std::optional<HostJson>& id,
                             HostBackend& backend) {
    const HostJson* value = field(payload, "id");
    std::int64_t row = 0;
    if (value != nullptr && value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            auto u = value->get<std::uint64_t>();
            row = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                      ? static_cast<std::int64_t>(u)
                      : 0;
        } else {
            row = value->get<std::int64_t>();
        }
    }
    if (row < 1) return failed("BAD_REQUEST", "Invalid stowed word id.", id);
    if (auto deleted = backend.delete_stowed(row); !deleted) return failed("DB_ERROR", deleted.error(), id);
    return ok(HostJson{{"deleted", true}}, id);
}

NativeResponse explain_context(const HostJson& payload, const std::optional<HostJson>& id,
                               HostBackend& backend) {
    std::string word = trimmed_text(payload, "word");
    auto context = get_json_text(payload, "context_sentence");
    std::string source_app = get_source_app_or_default(payload);
    if (word.empty()) return failed("BAD_REQUEST", "Missing word.", id);
    auto settings = backend.settings_with_api_key();
    if (!settings) return failed("SETTINGS_ERROR", settings.error(), id);
    auto explanation = backend.explain(*settings, word, context, source_app);
    if (!explanation) return failed("AI_ERROR", explanation.error(), id);
    return ok(HostJson{{"explanation", std::move(explanation).value()}}, id);
}

NativeResponse rewrite_phrase(const HostJson& payload, const std::optional<HostJson>& id,
                              HostBackend& backend) {
    std::string phrase = trimmed_text(payload, "phrase");
    std::string style = get_json_text(payload, "style").value_or("concise");
    if (phrase.empty()) return failed("BAD_REQUEST", "Missing phrase.", id);
    auto settings = backend.settings_with_api_key();
    if (!settings) return failed("SETTINGS_ERROR", settings.error(), id);
    auto rewrite = backend.rewrite(*settings, phrase, style);
    if (!rewrite) return failed("AI_ERROR", rewrite.error(), id);
    return ok(HostJson{{"rewrite", std::move(rewrite).value()}}, id);
}

NativeResponse dispatch(std::string_view action, const HostJson& payload, const std::optional<HostJson>& id,
                        HostBackend& backend) {
    if (action == "ping") return ping(id, backend);
    if (action == "lookup") return lookup(payload, id, backend);
    if (action == "adapt_swap") return adapt_swap(payload, id);
    if (action == "toggle_stow") return toggle_stow(payload, id, backend);
    if (action == "list_stowed") return list_items(backend.list_stowed(get_json_text(payload, "search")), id);
    if (action == "list_recent") return list_items(backend.list_recent(), id);
    if (action == "delete_stowed") return delete_stowed(payload, id, backend);
    if (action == "explain_context") return explain_context(payload, id, backend);
    if (action == "rewrite_phrase") return rewrite_phrase(payload, id, backend);
    if (action == "launch_desktop") {
        if (auto launched = backend.launch_desktop(); !launched)
            return failed("LAUNCH_FAILED", launched.error(), id);
        return ok(HostJson{{"launched", true}}, id);
    }
    return failed("UNKNOWN_ACTION", fill("Unsupported native host action: {}", action), id);
}

// The code of an action's own failures, for a failure no operation reports.
std::string_view failure_code(std::string_view action) {
    if (action == "lookup") return "LOOKUP_ERROR";
    if (action == "toggle_stow" || action == "list_stowed" || action == "list_recent" ||
        action == "delete_stowed")
        return "DB_ERROR";
    if (action == "explain_context" || action == "rewrite_phrase") return "AI_ERROR";
    if (action == "launch_desktop") return "LAUNCH_FAILED";
    return "OUT_OF_MEMORY";
}

}  // namespace

NativeResponse dispatch_native_action(std::string_view action, const HostJson& payload,
                                      const std::optional<HostJson>& id, HostBackend& backend) {
    // Memory running out answers this one request and leaves the host serving.
    try {
        return dispatch(action, payload, id, backend);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return failed(failure_code(action), "Not enough memory to answer this request.", id);
}

}  // namespace vorlane
