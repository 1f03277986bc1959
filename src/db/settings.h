#pragma once

// The settings record. Stored one field per row in the user database's
// `settings` table; read from the database at every use, never cached.

#include <cstdint>
#include <string>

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
    std::string ai_api_key;  // plain text only in memory, only for the context AI
    bool has_ai_api_key = false;
    std::string ai_endpoint = kDefaultOllamaEndpoint;
    std::string ai_model = "gemini-2.5-flash";
    std::string secondary_language = "None";
};

}  // namespace vorlane
