#pragma once

// Downloads the vendor's build of Ollama, checks it, installs it for the
// current user and starts the server, with progress events and cancellation.

#include "ollama_setup/status.h"

namespace vorlane {

Result<OllamaStatus> install_ollama(const std::string& endpoint, const OllamaEnvironment& env);

// "Ollama installer exited with status: {}"'s placeholder for an exit code.
std::string describe_exit_code(int code);

// The checksum listed for `file_name` in a sha256sum-style list.
std::optional<std::string> find_listed_checksum(const std::string& list, const std::string& file_name);

}  // namespace vorlane
