#include "ai_context/clean_answer.h"

#include "ai_context/text.h"
#include "core/unicode.h"

namespace vorlane {
namespace {
constexpr std::string_view kFence = "```";
}

std::string_view trim_trailing_fences(std::string_view text) {
    while (text.size() >= kFence.size() && text.substr(text.size() - kFence.size()) == kFence)
        text.remove_suffix(kFence.size());
    return text;
}

std::string clean_model_answer(std::string_view answer) {
    std::string_view t = unicode::trim_white_space(answer);
    while (t.substr(0, 7) == "```json") t.remove_prefix(7);
    while (t.substr(0, 3) == kFence) t.remove_prefix(3);
    t = trim_trailing_fences(t);
    return std::string(unicode::trim_white_space(t));
}

std::string_view outermost_braces(std::string_view text) {
    auto open = text.find('{');
    auto close = text.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open) return {};
    return text.substr(open, close - open + 1);
}

}  // namespace vorlane
