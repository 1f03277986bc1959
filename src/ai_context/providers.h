#pragma once

// Sends one finished prompt to the provider named by `ai_provider` and returns
// the model's answer text.

#include <chrono>
#include <string>

#include "core/result.h"
#include "db/settings.h"
#include "platform/http.h"

namespace vorlane {

// Base addresses. The defaults are the real services; tests point them at a
// loopback server.
struct AiEndpoints {
    std::string local_ollama = kDefaultOllamaEndpoint;
    std::string openai = "https://api.openai.com/v1";
    std::string xai = "https://api.x.ai/v1";
    std::string groq = "https://api.groq.com/openai/v1";
    std::string gemini = "https://generativelanguage.googleapis.com";
};

inline constexpr std::chrono::milliseconds kContextAiTimeout{20000};

// What the context-AI requests need from outside.
struct AiTransport {
    HttpClientFactory& http;
    AiEndpoints endpoints{};
    std::chrono::milliseconds timeout = kContextAiTimeout;
};

Result<std::string> ask_ai_provider(const AppSettings& settings, const std::string& prompt,
                                    const AiTransport& transport);

Result<std::string> call_local_ollama(HttpClient& client, const AppSettings& settings,
                                      const std::string& prompt, const AiEndpoints& endpoints);
Result<std::string> call_openai_compatible(HttpClient& client, const AppSettings& settings,
                                           const std::string& prompt, const AiEndpoints& endpoints);
Result<std::string> call_gemini(HttpClient& client, const AppSettings& settings, const std::string& prompt,
                                const AiEndpoints& endpoints);

std::string build_ollama_generate_body(const std::string& model, const std::string& prompt);

}  // namespace vorlane
