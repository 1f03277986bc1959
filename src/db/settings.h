#pragma once

// The settings record. Stored one field per row in the user database's
// `settings` table; read from the database at every use, never cached.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "core/secret_text.h"

namespace vorlane {

inline constexpr const char* kDefaultOllamaEndpoint = "http://127.0.0.1:11434";

struct AppSettings {
    bool trigger_pill = true;
    bool trigger_ctrl_right_click = true;
    bool trigger_double_copy = true;
    bool paragraph_mode_enabled = true;
    std::string global_shortcut = "Alt+D";
    std::uint64_t pill_auto_hide_ms = 2800;
    bool launch_at_startup = false;
    std::string theme = "system";
    std::string theme_preset = "linear-neutral";
    std::string ai_provider = "offline";
    SecretText ai_api_key;  // plain text only in memory, only for the context AI
    bool has_ai_api_key = false;
    std::string ai_endpoint = kDefaultOllamaEndpoint;
    std::string ai_model = "gemini-2.5-flash";
    std::string secondary_language = "None";
};

struct DbState;
class DataProtection;

AppSettings build_default_settings();

// The stored settings over the defaults; the key itself stays empty and only
// has_ai_api_key tells whether one is stored.
Result<AppSettings> load_settings(const std::filesystem::path& userdata_path);

// As load_settings, plus the API key in plain text (for the context AI only).
// A legacy plain key is sealed in place on the way.
Result<AppSettings> load_settings_with_api_key(const DbState& db, const DataProtection& protection);

// Writes every stored field; a non-blank ai_api_key is sealed and stored, a
// blank one leaves the stored key as it is.
Status store_settings(const std::filesystem::path& userdata_path, const AppSettings& settings,
                      const DataProtection& protection);

Status delete_api_key(const std::filesystem::path& userdata_path);

// Stores an already sealed key ("dpapi:" + Base64) in place of the stored one.
Status store_sealed_api_key(const std::filesystem::path& userdata_path, const std::string& sealed);

// One tree for both forms: declaration order for the page, sorted for the host.
template <typename J>
J app_settings_tree(const AppSettings& settings);
extern template PageJson app_settings_tree<PageJson>(const AppSettings&);
extern template HostJson app_settings_tree<HostJson>(const AppSettings&);

// The page's form: one compact object, the fifteen fields in declaration order.
std::string serialize_app_settings(const AppSettings& settings);
Result<AppSettings> deserialize_app_settings(std::string_view json);
// The same from a JSON value already read; its ai_api_key text, which is
// copied into the record, is zeroed in `object`.
Result<AppSettings> deserialize_app_settings(nlohmann::json& object);

// The host's form: the same members, written in ascending key order.
HostJson build_settings_json(const AppSettings& settings);

// The stored text of pill_auto_hide_ms read back: digits with an optional
// leading '+', clamped to 1500..5000; anything else gives 2800.
std::uint64_t parse_pill_auto_hide_ms(std::string_view text);

}  // namespace vorlane
