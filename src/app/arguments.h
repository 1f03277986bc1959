#pragma once

// Reading a page call's arguments by kind. Each failure names the key and the
// command, and nothing of the command runs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "core/secret_text.h"
#include "db/settings.h"

namespace vorlane {

// True when `args` holds arrays or objects nested more than `limit` levels
// (`args` itself is level 1). Walks without recursion, so any depth is safe.
bool nested_deeper_than(const nlohmann::json& args, int limit);

class CommandArgs {
public:
    // `args` is the call's own: the secrets read from it are zeroed there.
    CommandArgs(const std::string& command, nlohmann::json& args) : m_command(command), m_args(args) {}

    Result<std::string> text(const char* key) const;
    Result<std::optional<std::string>> optional_text(const char* key) const;
    Result<std::int64_t> int64(const char* key) const;
    Result<std::uint32_t> uint32(const char* key) const;
    Result<bool> boolean(const char* key) const;
    Result<std::optional<bool>> optional_boolean(const char* key) const;
    Result<std::vector<std::string>> texts(const char* key) const;
    // The record's ai_api_key is zeroed in the arguments once read.
    Result<AppSettings> settings(const char* key) const;
    // A text that is a secret (the API key); zeroed in the arguments once read.
    Result<SecretText> secret_text(const char* key) const;

private:
    // The value under `key`; nullptr when missing or null.
    nlohmann::json* find(const char* key) const;
    Error invalid(const char* key, const std::string& why) const;
    Error missing(const char* key) const;

    const std::string& m_command;
    nlohmann::json& m_args;
};

}  // namespace vorlane
