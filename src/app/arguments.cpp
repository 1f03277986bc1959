#include "app/arguments.h"

#include <limits>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/json.h"

namespace vorlane {

namespace {

std::string describe(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return "string";
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        default:
            return "null";
    }
}

}  // namespace

bool nested_deeper_than(const nlohmann::json& args, int limit) {
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&args, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured()) continue;
        if (depth > limit) return true;
        for (const auto& item : *value) pending.emplace_back(&item, depth + 1);
    }
    return false;
}

nlohmann::json* CommandArgs::find(const char* key) const {
    if (!m_args.is_object()) return nullptr;
    auto it = m_args.find(key);
    if (it == m_args.end() || it->is_null()) return nullptr;
    return &*it;
}

Error CommandArgs::invalid(const char* key, const std::string& why) const {
    return Error{fill("invalid args `{}` for command `{}`: {}", key, m_command, why)};
}

Error CommandArgs::missing(const char* key) const {
    return invalid(key, fill("command {} missing required key {}", m_command, key));
}

Result<std::string> CommandArgs::text(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_string()) return invalid(key, "invalid type: " + describe(*value) + ", expected a string");
    return value->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(const char* key) const {
    const auto* value = find(key);
    if (!value) return std::optional<std::string>{};
    if (!value->is_string()) return invalid(key, "invalid type: " + describe(*value) + ", expected a string");
    return std::optional<std::string>(value->get<std::string>());
}

Result<std::int64_t> CommandArgs::int64(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
    return invalid(key, "invalid type: " + describe(*value) + ", expected i64");
}

Result<std::uint32_t> CommandArgs::uint32(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(value->get<std::uint64_t>());
    if (value->is_number_integer() && !value->is_number_unsigned() && value->get<std::int64_t>() >= 0 &&
        value->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(value->get<std::int64_t>());
    return invalid(key, "invalid value: " + describe(*value) + ", expected u32");
}

Result<bool> CommandArgs::boolean(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_boolean())
        return invalid(key, "invalid type: " + describe(*value) + ", expected a boolean");
    return value->get<bool>();
}

Result<std::optional<bool>> CommandArgs::optional_boolean(const char* key) const {
    const auto* value = find(key);
    if (!value) return std::optional<bool>{};
    if (!value->is_boolean())
        return invalid(key, "invalid type: " + describe(*value) + ", expected a boolean");
    return std::optional<bool>(value->get<bool>());
}

Result<std::vector<std::string>> CommandArgs::texts(const char* key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_array())
        return invalid(key, "invalid type: " + describe(*value) + ", expected a sequence");
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const auto& item : *value) {
        if (!item.is_string()) return invalid(key, "invalid type: " + describe(item) + ", expected a string");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<AppSettings> CommandArgs::settings(const char* key) const {
    auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_object())
        return invalid(key, "invalid type: " + describe(*value) + ", expected struct AppSettings");
    // Read from the value itself: a text copy would be one more copy of a key.
    auto read = deserialize_app_settings(*value);
    if (!read) return invalid(key, read.error());
    return std::move(read).value();
}

Result<SecretText> CommandArgs::secret_text(const char* key) const {
    auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_string()) return invalid(key, "invalid type: " + describe(*value) + ", expected a string");
    auto& text = value->get_ref<std::string&>();
    SecretText secret(text);
    wipe_text(text);
    return secret;
}

Result<LookupWordArgs> LookupWordArgs::read(const CommandArgs& args) {
    LookupWordArgs r;
    r.word = VORLANE_TRY(args.text("word"));
    return r;
}

Result<SwapWordArgs> SwapWordArgs::read(const CommandArgs& args) {
    SwapWordArgs r;
    r.target_hwnd = VORLANE_TRY(args.int64("targetHwnd"));
    r.original_word = VORLANE_TRY(args.text("originalWord"));
    r.replacement = VORLANE_TRY(args.text("replacement"));
    r.is_editable = VORLANE_TRY(args.boolean("isEditable"));
    r.keep_selected = VORLANE_TRY(args.optional_boolean("keepSelected"));
    return r;
}

Result<CopyToClipboardArgs> CopyToClipboardArgs::read(const CommandArgs& args) {
    CopyToClipboardArgs r;
    r.text = VORLANE_TRY(args.text("text"));
    return r;
}

Result<ToggleStowWordArgs> ToggleStowWordArgs::read(const CommandArgs& args) {
    ToggleStowWordArgs r;
    r.word = VORLANE_TRY(args.text("word"));
    r.selected_pos = VORLANE_TRY(args.optional_text("selectedPos"));
    r.definition = VORLANE_TRY(args.text("definition"));
    r.synonyms = VORLANE_TRY(args.texts("synonyms"));
    r.context_sentence = VORLANE_TRY(args.optional_text("contextSentence"));
    r.source_app = VORLANE_TRY(args.optional_text("sourceApp"));
    return r;
}

Result<ListStowedWordsArgs> ListStowedWordsArgs::read(const CommandArgs& args) {
    ListStowedWordsArgs r;
    r.search = VORLANE_TRY(args.optional_text("search"));
    return r;
}

Result<RowIdArgs> RowIdArgs::read(const CommandArgs& args) {
    RowIdArgs r;
    r.id = VORLANE_TRY(args.int64("id"));
    return r;
}

Result<AddBlacklistedAppArgs> AddBlacklistedAppArgs::read(const CommandArgs& args) {
    AddBlacklistedAppArgs r;
    r.process_name = VORLANE_TRY(args.text("processName"));
    r.display_name = VORLANE_TRY(args.optional_text("displayName"));
    return r;
}

Result<RemoveBlacklistedAppArgs> RemoveBlacklistedAppArgs::read(const CommandArgs& args) {
    RemoveBlacklistedAppArgs r;
    r.process_name = VORLANE_TRY(args.text("processName"));
    return r;
}

Result<ResizePopoverHeightArgs> ResizePopoverHeightArgs::read(const CommandArgs& args) {
    ResizePopoverHeightArgs r;
    r.height = VORLANE_TRY(args.uint32("height"));
    return r;
}

Result<UpsertCustomWordArgs> UpsertCustomWordArgs::read(const CommandArgs& args) {
    UpsertCustomWordArgs r;
    r.word = VORLANE_TRY(args.text("word"));
    r.pos = VORLANE_TRY(args.text("pos"));
    r.definition = VORLANE_TRY(args.text("definition"));
    r.synonyms = VORLANE_TRY(args.texts("synonyms"));
    return r;
}

Result<OpenDashboardArgs> OpenDashboardArgs::read(const CommandArgs& args) {
    OpenDashboardArgs r;
    r.tab = VORLANE_TRY(args.optional_text("tab"));
    return r;
}

Result<SetPopoverPinnedArgs> SetPopoverPinnedArgs::read(const CommandArgs& args) {
    SetPopoverPinnedArgs r;
    r.pinned = VORLANE_TRY(args.boolean("pinned"));
    return r;
}

Result<SaveSettingsArgs> SaveSettingsArgs::read(const CommandArgs& args) {
    SaveSettingsArgs r;
    r.settings = VORLANE_TRY(args.settings("settings"));
    return r;
}

Result<OpenExternalUrlArgs> OpenExternalUrlArgs::read(const CommandArgs& args) {
    OpenExternalUrlArgs r;
    r.url = VORLANE_TRY(args.text("url"));
    return r;
}

Result<ExplainInContextArgs> ExplainInContextArgs::read(const CommandArgs& args) {
    ExplainInContextArgs r;
    r.word = VORLANE_TRY(args.text("word"));
    r.context_sentence = VORLANE_TRY(args.optional_text("contextSentence"));
    r.source_app = VORLANE_TRY(args.optional_text("sourceApp"));
    return r;
}

Result<RewritePhraseArgs> RewritePhraseArgs::read(const CommandArgs& args) {
    RewritePhraseArgs r;
    r.phrase = VORLANE_TRY(args.text("phrase"));
    r.style = VORLANE_TRY(args.text("style"));
    return r;
}

Result<OllamaEndpointArgs> OllamaEndpointArgs::read(const CommandArgs& args) {
    OllamaEndpointArgs r;
    r.endpoint = VORLANE_TRY(args.text("endpoint"));
    return r;
}

Result<OllamaModelArgs> OllamaModelArgs::read(const CommandArgs& args) {
    OllamaModelArgs r;
    r.endpoint = VORLANE_TRY(args.text("endpoint"));
    r.model = VORLANE_TRY(args.text("model"));
    return r;
}

}  // namespace vorlane
