#pragma once

// Explains one word as used in its sentence through the configured provider.

#include <optional>
#include <string>

#include "ai_context/providers.h"
#include "ai_context/records.h"

namespace vorlane {

std::string build_explain_prompt(const AppSettings& settings, const std::string& word,
                                 const std::optional<std::string>& context_sentence,
                                 const std::optional<std::string>& source_app);

// `settings` must carry the plain API key.
Result<ContextExplanation> explain_with_provider(const AppSettings& settings, const std::string& word,
                                                 const std::optional<std::string>& context_sentence,
                                                 const std::optional<std::string>& source_app,
                                                 const AiTransport& transport);

}  // namespace vorlane
