#include "db/settings.h"

#include <limits>
#include <map>
#include <optional>

#include "core/format.h"
#include "core/json.h"
#include "core/unicode.h"
#include "db/database.h"
#include "db/secret.h"
#include "db/sqlite.h"
#include "db/user_connections.h"
#include "platform/data_protection.h"

namespace vorlane {

namespace {

constexpr const char* kUpsertSetting = "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)";
constexpr const char* kUpsertKey = "INSERT OR REPLACE INTO settings (key, value) VALUES ('ai_api_key', ?1)";

bool stored_bool(const std::string& text) { return text == "true"; }
const char* bool_text(bool value) { return value ? "true" : "false"; }

Status write_row(sqlite::Connection& db, std::string_view key, std::string_view value) {
    auto statement = VORLANE_TRY(db.prepare(kUpsertSetting));
    VORLANE_TRY(statement.bind_text(1, key));
    VORLANE_TRY(statement.bind_text(2, value));
    return statement.run();
}

// SQLite may leave a replaced or deleted value's bytes in the file's free
// space (builds without SQLITE_SECURE_DELETE, the Windows one among them), and
// the page's old version stays in the file until the log is checkpointed. So
// every change to the stored key zeroes what it frees and folds the log in at
// once: a legacy plain key leaves no copy behind when it is sealed or deleted.
Status change_stored_key(sqlite::Connection& db, sqlite::Statement& change) {
    (void)db.exec("PRAGMA secure_delete = ON");
    VORLANE_TRY(change.run());
    (void)db.exec("PRAGMA wal_checkpoint(PASSIVE)");
    return {};
}

Status write_sealed_key(sqlite::Connection& db, const std::string& sealed) {
    auto statement = VORLANE_TRY(db.prepare(kUpsertKey));
    VORLANE_TRY(statement.bind_text(1, sealed));
    return change_stored_key(db, statement);
}

Status seal_legacy_key(sqlite::Connection& db, const std::string& plain, const std::string& sealed) {
    auto statement =
        VORLANE_TRY(db.prepare("UPDATE settings SET value = ?1 WHERE key = 'ai_api_key' AND value = ?2"));
    VORLANE_TRY(statement.bind_text(1, sealed));
    VORLANE_TRY(statement.bind_text(2, plain));
    return change_stored_key(db, statement);
}

// --- page form reading ---

struct FieldError {
    std::string message;
};

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

Result<bool> read_bool(const nlohmann::json& object, const char* name, std::optional<bool> fallback) {
    const auto* value = member(object, name);
    if (value == nullptr) {
        if (fallback) return *fallback;
        return make_error(fill("missing field `{}`", name));
    }
    if (!value->is_boolean())
        return make_error(fill("invalid type for field `{}`: expected a boolean", name));
    return value->get<bool>();
}

Result<std::string> read_text(const nlohmann::json& object, const char* name, bool optional) {
    const auto* value = member(object, name);
    if (value == nullptr) {
        if (optional) return std::string();
        return make_error(fill("missing field `{}`", name));
    }
    if (!value->is_string()) return make_error(fill("invalid type for field `{}`: expected a string", name));
    return value->get<std::string>();
}

Result<std::uint64_t> read_u64(const nlohmann::json& object, const char* name) {
    const auto* value = member(object, name);
    if (value == nullptr) return make_error(fill("missing field `{}`", name));
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer())
        return make_error(fill("invalid value for field `{}`: expected a non-negative integer", name));
    return make_error(fill("invalid type for field `{}`: expected a non-negative integer", name));
}

}  // namespace

AppSettings build_default_settings() { return AppSettings{}; }

std::uint64_t parse_pill_auto_hide_ms(std::string_view text) {
    constexpr std::uint64_t kDefault = 2800;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return kDefault;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return kDefault;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return kDefault;
        value = value * 10 + digit;
    }
    if (value < 1500) return 1500;
    if (value > 5000) return 5000;
    return value;
}

Result<AppSettings> load_settings(const std::filesystem::path& userdata_path) {
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    auto query = VORLANE_TRY(db.prepare("SELECT key, value FROM settings"));

    std::map<std::string, std::string, std::less<>> rows;
    auto first = VORLANE_TRY(query.step());
    for (bool more = first; more;) {
        if (query.column_type(0) == sqlite::ColumnType::text &&
            query.column_type(1) == sqlite::ColumnType::text)
            rows[query.column_text(0)] = query.column_text(1);
        auto next = query.step();
        more = next.ok() && *next;  // a failure part-way keeps what was read
    }

    AppSettings s = build_default_settings();
    auto text = [&](const char* key) -> std::string* {
        auto it = rows.find(key);
        return it == rows.end() ? nullptr : &it->second;
    };
    if (auto* v = text("trigger_pill")) s.trigger_pill = stored_bool(*v);
    if (auto* v = text("trigger_ctrl_right_click")) s.trigger_ctrl_right_click = stored_bool(*v);
    if (auto* v = text("trigger_double_copy")) s.trigger_double_copy = stored_bool(*v);
    if (auto* v = text("paragraph_mode_enabled")) s.paragraph_mode_enabled = stored_bool(*v);
    if (auto* v = text("global_shortcut")) s.global_shortcut = *v;
    if (auto* v = text("pill_auto_hide_ms")) s.pill_auto_hide_ms = parse_pill_auto_hide_ms(*v);
    if (auto* v = text("launch_at_startup")) s.launch_at_startup = stored_bool(*v);
    if (auto* v = text("theme")) s.theme = *v;
    if (auto* v = text("theme_preset")) s.theme_preset = *v;
    if (auto* v = text("ai_provider")) s.ai_provider = *v;
    if (auto* v = text("ai_api_key")) {
        s.has_ai_api_key = !unicode::trim_white_space(*v).empty();
        secure_zero(v->data(), v->size());
    }
    if (auto* v = text("ai_endpoint")) s.ai_endpoint = *v;
    if (auto* v = text("ai_model")) s.ai_model = *v;
    if (auto* v = text("secondary_language")) s.secondary_language = *v;
    return s;
}

Result<AppSettings> load_settings_with_api_key(const DbState& state, const DataProtection& protection) {
    auto loaded = load_settings(state.userdata_path);
    if (!loaded) return loaded;
    AppSettings settings = std::move(loaded).value();

    auto db = VORLANE_TRY(open_user_database(state.userdata_path));
    std::string stored;
    {
        auto query = VORLANE_TRY(db.prepare("SELECT value FROM settings WHERE key = 'ai_api_key'"));
        if (!VORLANE_TRY(query.step())) return settings;
        stored = query.column_text(0);
    }  // the read ends before any write

    std::string_view trimmed = unicode::trim_white_space(stored);
    if (trimmed.empty()) {
        secure_zero(stored.data(), stored.size());
        return settings;
    }
    if (trimmed.substr(0, kSealedPrefix.size()) == kSealedPrefix) {
        auto plain = unseal_secret(protection, trimmed);
        if (!plain) return std::move(plain).take_error();
        settings.ai_api_key = std::move(plain).value();
    } else {
        // A legacy plain key: seal it in place; failing that it stays plain
        // and is migrated at the next read. Only while it is still the value
        // read: a key saved meanwhile by another process is never overwritten.
        if (auto sealed = seal_secret(protection, trimmed)) (void)seal_legacy_key(db, stored, *sealed);
        settings.ai_api_key = SecretText(trimmed);
    }
    secure_zero(stored.data(), stored.size());
    settings.has_ai_api_key = true;
    return settings;
}

Status store_settings(const std::filesystem::path& userdata_path, const AppSettings& s,
                      const DataProtection& protection) {
    // Refused before any row is written, so a refused save changes nothing.
    if (holds_control_characters(unicode::trim_white_space(s.ai_api_key)))
        return make_error(kApiKeyControlCharacters);
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    const std::string hide_ms = std::to_string(s.pill_auto_hide_ms);
    const std::pair<const char*, std::string_view> rows[] = {
        {"trigger_pill", bool_text(s.trigger_pill)},
        {"trigger_ctrl_right_click", bool_text(s.trigger_ctrl_right_click)},
        {"trigger_double_copy", bool_text(s.trigger_double_copy)},
        {"paragraph_mode_enabled", bool_text(s.paragraph_mode_enabled)},
        {"global_shortcut", s.global_shortcut},
        {"pill_auto_hide_ms", hide_ms},
        {"launch_at_startup", bool_text(s.launch_at_startup)},
        {"theme", s.theme},
        {"theme_preset", s.theme_preset},
        {"ai_provider", s.ai_provider},
        {"ai_endpoint", s.ai_endpoint},
        {"ai_model", s.ai_model},
        {"secondary_language", s.secondary_language},
    };
    for (const auto& [key, value] : rows) VORLANE_TRY(write_row(db, key, value));

    if (!unicode::trim_white_space(s.ai_api_key).empty()) {
        auto sealed = VORLANE_TRY(seal_secret(protection, s.ai_api_key));
        VORLANE_TRY(write_sealed_key(db, sealed));
    }
    return {};
}

Status delete_api_key(const std::filesystem::path& userdata_path) {
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    auto remove = VORLANE_TRY(db.prepare("DELETE FROM settings WHERE key = 'ai_api_key'"));
    return change_stored_key(db, remove);
}

Status store_sealed_api_key(const std::filesystem::path& userdata_path, const std::string& sealed) {
    auto db = VORLANE_TRY(open_user_database(userdata_path));
    return write_sealed_key(db, sealed);
}

template <typename J>
J app_settings_tree(const AppSettings& s) {
    J j = J::object();
    j["trigger_pill"] = s.trigger_pill;
    j["trigger_ctrl_right_click"] = s.trigger_ctrl_right_click;
    j["trigger_double_copy"] = s.trigger_double_copy;
    j["paragraph_mode_enabled"] = s.paragraph_mode_enabled;
    j["global_shortcut"] = s.global_shortcut;
    j["pill_auto_hide_ms"] = s.pill_auto_hide_ms;
    j["launch_at_startup"] = s.launch_at_startup;
    j["theme"] = s.theme;
    j["theme_preset"] = s.theme_preset;
    j["ai_provider"] = s.ai_provider;
    // Records for the host's answers come from load_settings: their key is empty.
    j["ai_api_key"] = std::string(s.ai_api_key.view());
    j["has_ai_api_key"] = s.has_ai_api_key;
    j["ai_endpoint"] = s.ai_endpoint;
    j["ai_model"] = s.ai_model;
    j["secondary_language"] = s.secondary_language;
    return j;
}

template PageJson app_settings_tree<PageJson>(const AppSettings&);
template HostJson app_settings_tree<HostJson>(const AppSettings&);

std::string serialize_app_settings(const AppSettings& s) {
    return compact_json(app_settings_tree<PageJson>(s));
}

Result<AppSettings> deserialize_app_settings(std::string_view json) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        return make_error(e.what());
    }
    return deserialize_app_settings(doc);
}

Result<AppSettings> deserialize_app_settings(nlohmann::json& doc) {
    if (!doc.is_object()) return make_error("invalid type: expected a settings object");

    AppSettings s;
    s.trigger_pill = VORLANE_TRY(read_bool(doc, "trigger_pill", std::nullopt));
    s.trigger_ctrl_right_click = VORLANE_TRY(read_bool(doc, "trigger_ctrl_right_click", std::nullopt));
    s.trigger_double_copy = VORLANE_TRY(read_bool(doc, "trigger_double_copy", std::nullopt));
    s.paragraph_mode_enabled = VORLANE_TRY(read_bool(doc, "paragraph_mode_enabled", true));
    s.global_shortcut = VORLANE_TRY(read_text(doc, "global_shortcut", false));
    s.pill_auto_hide_ms = VORLANE_TRY(read_u64(doc, "pill_auto_hide_ms"));
    s.launch_at_startup = VORLANE_TRY(read_bool(doc, "launch_at_startup", std::nullopt));
    s.theme = VORLANE_TRY(read_text(doc, "theme", false));
    s.theme_preset = VORLANE_TRY(read_text(doc, "theme_preset", false));
    s.ai_provider = VORLANE_TRY(read_text(doc, "ai_provider", false));
    {
        // The key goes straight into its wiped record; the value it came in is zeroed.
        const auto key = doc.find("ai_api_key");
        if (key != doc.end() && !key->is_string())
            return make_error("invalid type for field `ai_api_key`: expected a string");
        if (key != doc.end()) {
            auto& text = key->get_ref<std::string&>();
            s.ai_api_key = SecretText(text);
            wipe_text(text);
        }
    }
    s.has_ai_api_key = VORLANE_TRY(read_bool(doc, "has_ai_api_key", false));
    s.ai_endpoint = VORLANE_TRY(read_text(doc, "ai_endpoint", false));
    s.ai_model = VORLANE_TRY(read_text(doc, "ai_model", false));
    s.secondary_language = VORLANE_TRY(read_text(doc, "secondary_language", false));
    return s;
}

HostJson build_settings_json(const AppSettings& s) { return app_settings_tree<HostJson>(s); }

}  // namespace vorlane
