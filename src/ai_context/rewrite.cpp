#include "ai_context/rewrite.h"

#include "ai_context/clean_answer.h"
#include "ai_context/text.h"
#include "core/unicode.h"

namespace vorlane {

std::string rewrite_instruction(const std::string& style) {
    if (style == "summarize")
        return "Summarize this text clearly in 1-2 crisp, concise sentences capturing the key point.";
    if (style == "shorter") return "Make it significantly more concise while preserving the exact meaning.";
    if (style == "clearer") return "Make it clearer, smoother, and easier to read in plain English.";
    if (style == "formal") return "Make it polished, professional, and executive-ready.";
    if (style == "grammar")
        return "Fix any grammar, spelling, or punctuation issues with minimal wording changes.";
    return "Improve clarity and flow naturally.";
}

std::string build_rewrite_prompt(const std::string& phrase, const std::string& style) {
    return "Rewrite the following text. " + rewrite_instruction(style) + "\nText: \"" + phrase +
           "\"\n\nReturn ONLY a valid JSON object (no markdown fences) with a single key:\n"
           "- `rewritten`: the improved text string only.";
}

Result<RewriteResult> rewrite_with_provider(const AppSettings& settings, const std::string& phrase,
                                            const std::string& style, const AiTransport& transport) {
    if (settings.ai_provider == "offline")
        return make_error(
            "Configure Gemini, OpenAI, or local Ollama in Context AI to use AI phrase rewrites.");
    const std::string answer =
        VORLANE_TRY(ask_ai_provider(settings, build_rewrite_prompt(phrase, style), transport));

    const Error empty{"Model returned an empty rewrite."};
    std::string cleaned = clean_model_answer(answer);
    std::optional<std::string> rewritten;
    if (auto payload = read_raw_rewrite_payload(cleaned)) {
        rewritten = payload->rewritten;
    } else if (auto slice = outermost_braces(cleaned); !slice.empty()) {
        auto sliced = read_raw_rewrite_payload(slice);
        if (!sliced) return empty;
        rewritten = sliced->rewritten;
    } else {
        // Plain prose: the model ignored the JSON request.
        std::string_view text = cleaned;
        while (!text.empty() && text.front() == '"') text.remove_prefix(1);
        while (!text.empty() && text.back() == '"') text.remove_suffix(1);
        rewritten = std::string(text);
    }
    if (!rewritten || unicode::trim_white_space(*rewritten).empty()) return empty;
    return RewriteResult{std::move(*rewritten), style, settings.ai_provider};
}

}  // namespace vorlane
