#pragma once

// Whether the local Ollama server is installed and answering, its models, and
// starting it in the background.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

#include "ollama_setup/environment.h"

namespace vorlane {

struct OllamaStatus {
    bool installed = false;
    bool running = false;
    std::optional<std::string> exe_path;
    std::vector<std::string> installed_models;
};

std::string serialize_ollama_status(const OllamaStatus& status);
HostJson build_ollama_status_json(const OllamaStatus& status);

// The server's base address: trimmed, trailing "/" removed, the default when empty.
std::string resolve_ollama_endpoint(const std::string& endpoint, const OllamaEnvironment& env);

// The PATH list's directories, split by the platform's rules.
std::vector<std::string> split_path_list(const std::string& value, bool windows_rules);

std::optional<std::filesystem::path> find_ollama_exe(const OllamaEnvironment& env);

// Never fails: an unreachable server is simply not running.
OllamaStatus probe_ollama_status(const std::string& endpoint, const OllamaEnvironment& env);

// Probes; when the server is not running, starts the executable with "serve"
// detached (it outlives the program) and waits for it to answer.
Result<OllamaStatus> start_ollama_service(const std::string& endpoint, const OllamaEnvironment& env);

}  // namespace vorlane
