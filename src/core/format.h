#pragma once

// Fills the "{}" placeholders of the system's message texts in order, e.g.
// fill("Failed to open lexicon.db at {}: {}", path, why).

#include <string>
#include <string_view>

namespace vorlane {

namespace detail {
inline void fill_into(std::string& out, std::string_view pattern) { out.append(pattern); }

template <typename First, typename... Rest>
void fill_into(std::string& out, std::string_view pattern, const First& first, const Rest&... rest) {
    auto at = pattern.find("{}");
    if (at == std::string_view::npos) {
        out.append(pattern);
        return;
    }
    out.append(pattern.substr(0, at));
    if constexpr (std::is_arithmetic_v<First>)
        out.append(std::to_string(first));
    else
        out.append(std::string_view(first));
    fill_into(out, pattern.substr(at + 2), rest...);
}
}  // namespace detail

template <typename... Args>
std::string fill(std::string_view pattern, const Args&... args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    detail::fill_into(out, pattern, args...);
    return out;
}

}  // namespace vorlane
