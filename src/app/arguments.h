#pragma once

// Reading a page call's arguments by kind, and each command's arguments as one
// record. Each failure names the key and the command; a command's record is
// read whole, in the order of its fields, before anything of the command runs.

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

struct LookupWordArgs {
    std::string word;
    static Result<LookupWordArgs> read(const CommandArgs& args);
};

struct SwapWordArgs {
    std::int64_t target_hwnd = 0;
    std::string original_word;
    std::string replacement;
    bool is_editable = false;
    std::optional<bool> keep_selected;
    static Result<SwapWordArgs> read(const CommandArgs& args);
};

struct CopyToClipboardArgs {
    std::string text;
    static Result<CopyToClipboardArgs> read(const CommandArgs& args);
};

struct ToggleStowWordArgs {
    std::string word;
    std::optional<std::string> selected_pos;
    std::string definition;
    std::vector<std::string> synonyms;
    std::optional<std::string> context_sentence;
    std::optional<std::string> source_app;
    static Result<ToggleStowWordArgs> read(const CommandArgs& args);
};

struct ListStowedWordsArgs {
    std::optional<std::string> search;
    static Result<ListStowedWordsArgs> read(const CommandArgs& args);
};

// A stowed word's or a custom word's row.
struct RowIdArgs {
    std::int64_t id = 0;
    static Result<RowIdArgs> read(const CommandArgs& args);
};

struct AddBlacklistedAppArgs {
    std::string process_name;
    std::optional<std::string> display_name;
    static Result<AddBlacklistedAppArgs> read(const CommandArgs& args);
};

struct RemoveBlacklistedAppArgs {
    std::string process_name;
    static Result<RemoveBlacklistedAppArgs> read(const CommandArgs& args);
};

struct ResizePopoverHeightArgs {
    std::uint32_t height = 0;
    static Result<ResizePopoverHeightArgs> read(const CommandArgs& args);
};

struct UpsertCustomWordArgs {
    std::string word;
    std::string pos;
    std::string definition;
    std::vector<std::string> synonyms;
    static Result<UpsertCustomWordArgs> read(const CommandArgs& args);
};

struct OpenDashboardArgs {
    std::optional<std::string> tab;
    static Result<OpenDashboardArgs> read(const CommandArgs& args);
};

struct SetPopoverPinnedArgs {
    bool pinned = false;
    static Result<SetPopoverPinnedArgs> read(const CommandArgs& args);
};

struct SaveSettingsArgs {
    AppSettings settings;
    static Result<SaveSettingsArgs> read(const CommandArgs& args);
};

struct OpenExternalUrlArgs {
    std::string url;
    static Result<OpenExternalUrlArgs> read(const CommandArgs& args);
};

struct ExplainInContextArgs {
    std::string word;
    std::optional<std::string> context_sentence;
    std::optional<std::string> source_app;
    static Result<ExplainInContextArgs> read(const CommandArgs& args);
};

struct RewritePhraseArgs {
    std::string phrase;
    std::string style;
    static Result<RewritePhraseArgs> read(const CommandArgs& args);
};

// The local Ollama server's address, as the page has it.
struct OllamaEndpointArgs {
    std::string endpoint;
    static Result<OllamaEndpointArgs> read(const CommandArgs& args);
};

struct OllamaModelArgs {
    std::string endpoint;
    std::string model;
    static Result<OllamaModelArgs> read(const CommandArgs& args);
};

}  // namespace vorlane
