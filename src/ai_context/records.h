#pragma once

// The records of the context-AI exchange and their JSON forms: the page form
// is compact text with every field in declaration order (absent optionals as
// null); the host form is a JSON value whose keys sort by name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace vorlane {

// What is read from the model's answer to an explain request.
struct RawAiPayload {
    std::optional<std::string> contextual_meaning;
    std::optional<std::vector<std::string>> better_alternatives;
    std::optional<std::string> native_gloss;
};

struct ContextExplanation {
    std::string contextual_meaning;
    std::vector<std::string> better_alternatives;  // at most four
    std::optional<std::string> native_gloss;
    std::string provider_used;
};

struct RawRewritePayload {
    std::optional<std::string> rewritten;
};

struct RewriteResult {
    std::string rewritten;
    std::string style;
    std::string provider_used;
};

// Strict record reads: the whole text is one JSON value (an object, or an
// array with one value per field in order); a known key given twice or a
// value of the wrong type fails. The failure text is never shown to the user.
Result<RawAiPayload> read_raw_ai_payload(std::string_view text);
Result<RawRewritePayload> read_raw_rewrite_payload(std::string_view text);

std::string serialize_context_explanation(const ContextExplanation& explanation);
HostJson build_context_explanation_json(const ContextExplanation& explanation);
std::string serialize_rewrite_result(const RewriteResult& result);
HostJson build_rewrite_result_json(const RewriteResult& result);

}  // namespace vorlane
