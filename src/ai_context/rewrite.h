#pragma once

// Rewrites a phrase in a chosen style through the configured provider.

#include <string>

#include "ai_context/providers.h"
#include "ai_context/records.h"

namespace vorlane {

// The instruction for a style; an unknown style gets the general one.
std::string rewrite_instruction(const std::string& style);

std::string build_rewrite_prompt(const std::string& phrase, const std::string& style);

// `settings` must carry the plain API key.
Result<RewriteResult> rewrite_with_provider(const AppSettings& settings, const std::string& phrase,
                                            const std::string& style, const AiTransport& transport);

}  // namespace vorlane
