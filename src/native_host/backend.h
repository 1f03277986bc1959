#pragma once

// What the host's actions ask of the rest of the program: the user data, the
// look-up, the context AI and the desktop program. The actions validate and
// shape; this does the work. Records come back in their host JSON form.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "db/settings.h"

namespace vorlane {

struct StowRequest {
    std::string word;        // trimmed, not empty
    std::string definition;  // trimmed
    std::optional<std::string> selected_pos;
    std::optional<std::string> context_sentence;
    std::string source_app;
    std::vector<std::string> synonyms;
};

class HostBackend {
public:
    virtual ~HostBackend() = default;

    // load_settings, or the defaults when they cannot be read.
    virtual AppSettings settings_or_defaults() = 0;
    virtual HostJson settings_json(const AppSettings& settings) = 0;
    // {word_count, sense_count, size_bytes}
    virtual HostJson lexicon_stats() = 0;
    // The host form of the LookupResult.
    virtual Result<HostJson> lookup(const std::string& word, const std::optional<std::string>& context) = 0;
    // True when the word is stowed afterwards.
    virtual Result<bool> toggle_stow(const StowRequest& request) = 0;
    virtual Result<HostJson> list_stowed(const std::optional<std::string>& search) = 0;
    virtual Result<HostJson> list_recent() = 0;
    virtual Status delete_stowed(std::int64_t id) = 0;
    virtual Result<AppSettings> settings_with_api_key() = 0;
    // The host forms of the ContextExplanation and the RewriteResult.
    virtual Result<HostJson> explain(const AppSettings& settings, const std::string& word,
                                     const std::optional<std::string>& context_sentence,
                                     const std::string& source_app) = 0;
    virtual Result<HostJson> rewrite(const AppSettings& settings, const std::string& phrase,
                                     const std::string& style) = 0;
    // Starts the desktop program detached; the error is the whole answer text.
    virtual Status launch_desktop() = 0;
    // After each answer: work left until the answer was sent (the look-ups'
    // history). Where it would wait for another process, it stops once
    // `request_waiting` answers true and goes on after the next answer.
    virtual void after_answer(const std::function<bool()>& request_waiting) { (void)request_waiting; }
};

}  // namespace vorlane
