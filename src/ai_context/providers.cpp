#include "ai_context/providers.h"

#include <variant>

#include "core/json.h"

#include "ai_context/text.h"
#include "core/format.h"
#include "core/unicode.h"
#include "db/secret.h"

namespace vorlane {
namespace {

using Json = nlohmann::json;

constexpr const char* kOllamaNotRunning =
    "Local Ollama is not running. Open Dashboard → Context AI and click Start Ollama Service.";

HttpRequest json_post(std::string url, const Json& body) {
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    r.headers.push_back({"Content-Type", "application/json"});
    r.body = compact_json(body);
    return r;
}

std::string model_or(const AppSettings& settings, const char* fallback) {
    auto model = unicode::trim_white_space(settings.ai_model);
    return model.empty() ? std::string(fallback) : std::string(model);
}

// The body as JSON; a broken or non-JSON body gives the reason.
Result<Json> read_json_body(HttpResponse& response) {
    const std::string body = VORLANE_TRY(read_whole_body(response));
    try {
        return Json::parse(body);
    } catch (const Json::exception& e) {
        return make_error(e.what());
    }
}

// A string at the path, or nothing when any step is missing or of another type.
const Json* text_at(const Json& root, std::initializer_list<std::variant<const char*, std::size_t>> path) {
    const Json* at = &root;
    for (const auto& step : path) {
        if (std::holds_alternative<const char*>(step)) {
            if (!at->is_object()) return nullptr;
            auto it = at->find(std::get<const char*>(step));
            if (it == at->end()) return nullptr;
            at = &*it;
        } else {
            std::size_t index = std::get<std::size_t>(step);
            if (!at->is_array() || index >= at->size()) return nullptr;
            at = &(*at)[index];
        }
    }
    return at->is_string() ? at : nullptr;
}

// The failure texts of one hosted service.
struct ServiceTexts {
    const char* not_sent;
    const char* error_status;
    const char* invalid_json;
    const char* no_answer;
};

// Sends a hosted-service request and reads the answer text at `path`.
Result<std::string> ask_service(HttpClient& client, const HttpRequest& request, std::string_view key,
                                const ServiceTexts& texts,
                                std::initializer_list<std::variant<const char*, std::size_t>> path) {
    // A service may echo the key it refused, and a key pasted into the
    // address field shows up in the client's own descriptions: it never
    // reaches the page.
    const std::vector<SecretText> secrets = secret_forms(key);
    auto response = client.send(request);
    if (!response) return make_error(fill(texts.not_sent, redact_secrets(response.error(), secrets)));
    HttpResponse& r = *response.value();
    if (!is_success_status(r.status()))
        return make_error(fill(texts.error_status, status_with_reason(r.status()),
                               redact_secrets(read_body_text_lossy(r), secrets)));
    auto json = read_json_body(r);
    if (!json) return make_error(fill(texts.invalid_json, redact_secrets(json.error(), secrets)));
    const Json* answer = text_at(json.value(), path);
    if (!answer) return make_error(texts.no_answer);
    return answer->get<std::string>();
}

}  // namespace

std::string build_ollama_generate_body(const std::string& model, const std::string& prompt) {
    Json body{{"format", "json"}, {"model", model}, {"prompt", prompt}, {"stream", false}};
    return compact_json(body);
}

Result<std::string> call_local_ollama(HttpClient& client, const AppSettings& settings,
                                      const std::string& prompt, const AiEndpoints& endpoints) {
    // As for the status probe: nothing left once trimmed means the local server.
    std::string base = trim_base_address(settings.ai_endpoint);
    if (base.empty()) base = endpoints.local_ollama;
    std::string model = model_or(settings, "llama3.2:1b");

    auto generate = [&](const std::string& name) {
        HttpRequest r;
        r.method = "POST";
        r.url = base + "/api/generate";
        r.headers.push_back({"Content-Type", "application/json"});
        r.body = build_ollama_generate_body(name, prompt);
        return client.send(r);
    };

    auto response = generate(model);
    if (!response) return make_error(kOllamaNotRunning);
    std::unique_ptr<HttpResponse> current = std::move(response.value());

    if (current->status() == 404) {
        HttpRequest list;
        list.url = base + "/api/tags";
        auto listed = client.send(list);
        std::optional<Json> tags;
        if (listed) {
            auto parsed = read_json_body(*listed.value());
            if (parsed) tags = std::move(parsed.value());
        }
        if (tags) {
            const Json* first = nullptr;
            auto models = tags->is_object() ? tags->find("models") : tags->end();
            if (tags->is_object() && models != tags->end() && models->is_array() && !models->empty())
                first = text_at((*models)[0], {"name"});
            if (!first)
                return make_error(
                    fill("Model '{}' is not downloaded yet. Open Dashboard → Context AI to download a local "
                         "model.",
                         model));
            // The caller asked for any answer, not for that model: the first
            // installed one stands in.
            model = first->get<std::string>();
            auto again = generate(model);
            if (!again) return make_error("Could not reach local Ollama service.");
            current = std::move(again.value());
        }
    }

    int status = current->status();
    if (is_success_status(status)) {
        auto body = read_json_body(*current);
        if (!body) return make_error("Unexpected response from local Ollama.");
        const Json* answer = text_at(body.value(), {"response"});
        if (!answer) return make_error("Empty response from local Ollama.");
        return answer->get<std::string>();
    }
    if (status == 404)
        return make_error(
            fill("Model '{}' is not downloaded yet. Open Dashboard → Context AI to download it.", model));
    return make_error(fill("Local Ollama returned an error ({}). Check Dashboard → Context AI.", status));
}

Result<std::string> call_openai_compatible(HttpClient& client, const AppSettings& settings,
                                           const std::string& prompt, const AiEndpoints& endpoints) {
    // The settings' own buffer, read in place: the key is copied only into
    // the wiped header that carries it.
    const std::string_view key = unicode::trim_white_space(settings.ai_api_key);
    if (key.empty()) return make_error("API key is missing. Add it in Dashboard → Context AI.");
    if (holds_control_characters(key)) return make_error(kApiKeyControlCharacters);

    const std::string& provider = settings.ai_provider;
    std::string preset = provider == "grok"   ? endpoints.xai
                         : provider == "groq" ? endpoints.groq
                                              : endpoints.openai;
    const char* default_model = provider == "grok"   ? "grok-2-latest"
                                : provider == "groq" ? "llama-3.1-8b-instant"
                                                     : "gpt-4o-mini";
    auto endpoint = unicode::trim_white_space(settings.ai_endpoint);
    // The settings default is the local Ollama address: never send a key there.
    std::string base = endpoint.empty() || endpoint.find("11434") != std::string_view::npos
                           ? preset
                           : trim_base_address(endpoint);

    Json body{
        {"messages", Json::array({Json{{"content", "Respond with valid JSON only."}, {"role", "system"}},
                                  Json{{"content", prompt}, {"role", "user"}}})},
        {"model", model_or(settings, default_model)},
        {"response_format", Json{{"type", "json_object"}}},
        {"temperature", 0.2}};
    HttpRequest request = json_post(base + "/chat/completions", body);
    SecretText bearer;
    bearer.reserve(7 + key.size());
    bearer += "Bearer ";
    bearer += key;
    request.headers.push_back({"Authorization", std::move(bearer), true});

    static constexpr ServiceTexts texts{"OpenAI-compatible request failed: {}", "API error ({}): {}",
                                        "Invalid API JSON: {}", "Empty response from OpenAI-compatible API"};
    return ask_service(client, request, key, texts, {"choices", std::size_t{0}, "message", "content"});
}

Result<std::string> call_gemini(HttpClient& client, const AppSettings& settings, const std::string& prompt,
                                const AiEndpoints& endpoints) {
    const std::string_view key = unicode::trim_white_space(settings.ai_api_key);
    if (key.empty()) return make_error("Gemini API key is missing. Add it in Dashboard → Context AI.");
    if (holds_control_characters(key)) return make_error(kApiKeyControlCharacters);
    std::string model = model_or(settings, "gemini-2.5-flash");

    Json body{{"contents", Json::array({Json{{"parts", Json::array({Json{{"text", prompt}}})}}})},
              {"generationConfig", Json{{"responseMimeType", "application/json"}, {"temperature", 0.2}}}};
    // The key travels in a header, not in the address, so no log or error
    // text that quotes the address can carry it.
    HttpRequest request = json_post(endpoints.gemini + "/v1beta/models/" + model + ":generateContent", body);
    request.headers.push_back({"x-goog-api-key", SecretText(key), true});

    static constexpr ServiceTexts texts{"Gemini request failed: {}", "Gemini API error ({}): {}",
                                        "Invalid Gemini JSON response: {}", "Empty response from Gemini"};
    return ask_service(client, request, key, texts,
                       {"candidates", std::size_t{0}, "content", "parts", std::size_t{0}, "text"});
}

Result<std::string> ask_ai_provider(const AppSettings& settings, const std::string& prompt,
                                    const AiTransport& transport) {
    HttpClientOptions options;
    options.timeout = transport.timeout;
    auto client = transport.http.create(options);
    if (!client) return make_error(fill("HTTP client error: {}", client.error()));
    const std::string& provider = settings.ai_provider;
    if (provider == "gemini") return call_gemini(*client.value(), settings, prompt, transport.endpoints);
    if (provider == "openai" || provider == "groq" || provider == "grok")
        return call_openai_compatible(*client.value(), settings, prompt, transport.endpoints);
    if (provider == "ollama")
        return call_local_ollama(*client.value(), settings, prompt, transport.endpoints);
    return make_error(fill("Unsupported AI provider: {}", provider));
}

}  // namespace vorlane
