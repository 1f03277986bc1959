#include "ai_context/explain.h"

#include "ai_context/clean_answer.h"
#include "ai_context/text.h"
#include "core/ascii.h"
#include "core/unicode.h"

namespace vorlane {
namespace {

// The language to gloss in, or nothing. The "none" test looks at the text as
// stored, before trimming.
std::optional<std::string> gloss_language(const std::string& secondary_language) {
    if (ascii::equal_ignoring_case(secondary_language, "none")) return std::nullopt;
    auto trimmed = unicode::trim_white_space(secondary_language);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace

std::string build_explain_prompt(const AppSettings& settings, const std::string& word,
                                 const std::optional<std::string>& context_sentence,
                                 const std::optional<std::string>& source_app) {
    std::string sentence = context_sentence && !unicode::trim_white_space(*context_sentence).empty()
                               ? *context_sentence
                               : std::string("(No surrounding sentence captured)");
    std::string app = source_app ? *source_app : std::string("desktop app");
    auto language = gloss_language(settings.secondary_language);
    std::string gloss = language
                            ? "Also include `native_gloss`: a concise, natural meaning of the word in " +
                                  *language + " (using native script + short transliteration if helpful)."
                            : std::string("Set `native_gloss` to null.");
    std::string p;
    p += "You are a concise lexical assistant inside Vorlane.\n";
    p += "Word: \"" + word + "\"\n";
    p += "Surrounding sentence: \"" + sentence + "\"\n";
    p += "Source app: " + app + "\n";
    p += "\n";
    p += "Return ONLY a valid JSON object (no markdown fences) with these exact keys:\n";
    p += "- `contextual_meaning`: 1 crisp, plain-English sentence explaining what \"" + word +
         "\" means in this exact context.\n";
    p += "- `better_alternatives`: array of 4 context-matched replacement words that fit the exact grammar "
         "and "
         "tone.\n";
    p += "- `native_gloss`: string or null. " + gloss;
    return p;
}

Result<ContextExplanation> explain_with_provider(const AppSettings& settings, const std::string& word,
                                                 const std::optional<std::string>& context_sentence,
                                                 const std::optional<std::string>& source_app,
                                                 const AiTransport& transport) {
    if (settings.ai_provider == "offline")
        return make_error(
            "Context AI is set to Offline Only. Configure Gemini, OpenAI, or Ollama in Settings.");
    const std::string answer = VORLANE_TRY(ask_ai_provider(
        settings, build_explain_prompt(settings, word, context_sentence, source_app), transport));

    std::string cleaned = clean_model_answer(answer);
    auto payload = read_raw_ai_payload(cleaned);
    if (!payload) {
        auto slice = outermost_braces(cleaned);
        if (!slice.empty()) payload = read_raw_ai_payload(slice);
        if (slice.empty() || !payload) return make_error("Model did not return valid JSON.");
    }
    RawAiPayload& raw = payload.value();

    ContextExplanation out;
    out.contextual_meaning = raw.contextual_meaning.value_or("No contextual explanation returned.");
    if (raw.better_alternatives) {
        auto& list = *raw.better_alternatives;
        if (list.size() > 4) list.resize(4);
        out.better_alternatives = std::move(list);
    }
    if (raw.native_gloss && !unicode::trim_white_space(*raw.native_gloss).empty())
        out.native_gloss = raw.native_gloss;
    out.provider_used = settings.ai_provider;
    return out;
}

}  // namespace vorlane
