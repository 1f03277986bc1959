#pragma once

// Pulling a model onto the local server with streamed progress, and removing one.

#include "ollama_setup/status.h"

namespace vorlane {

Result<OllamaStatus> pull_ollama_model(const std::string& endpoint, const std::string& model,
                                       const OllamaEnvironment& env);

Result<OllamaStatus> delete_ollama_model(const std::string& endpoint, const std::string& model,
                                         const OllamaEnvironment& env);

}  // namespace vorlane
