#include "db/json_forms.h"

#include "core/json.h"
#include "core/unicode.h"

namespace vorlane {

std::string write_json_string_list(const std::vector<std::string>& items) {
    return compact_json(HostJson(items));
}

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The common form of a stored list, read without a JSON tree: an array of
// strings without escapes. Anything else (escapes, other values, broken
// text) is left to the full reader, which decides as before.
bool read_plain_string_list(std::string_view text, std::vector<std::string>& items) {
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < text.size() && is_json_space(text[i])) ++i;
    };
    skip_space();
    if (i == text.size() || text[i] != '[') return false;
    ++i;
    skip_space();
    if (i < text.size() && text[i] == ']') {
        ++i;
    } else {
        for (;;) {
            if (i == text.size() || text[i] != '"') return false;
            const std::size_t start = ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' || static_cast<unsigned char>(text[i]) < 0x20) return false;
                ++i;
            }
            if (i == text.size()) return false;
            items.emplace_back(text.substr(start, i - start));
            ++i;
            skip_space();
            if (i == text.size()) return false;
            if (text[i] == ']') {
                ++i;
                break;
            }
            if (text[i] != ',') return false;
            ++i;
            skip_space();
        }
    }
    skip_space();
    return i == text.size() && unicode::is_valid_utf8(text);
}

}  // namespace

std::vector<std::string> read_json_string_list(std::string_view text) {
    std::vector<std::string> plain;
    if (read_plain_string_list(text, plain)) return plain;
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    std::vector<std::string> items;
    if (!parsed.is_array()) return items;
    items.reserve(parsed.size());
    for (auto& element : parsed) {
        if (!element.is_string()) return {};
        items.push_back(std::move(element.get_ref<std::string&>()));
    }
    return items;
}

std::vector<std::string> read_json_string_list(const std::optional<std::string>& text) {
    if (!text) return {};
    return read_json_string_list(std::string_view(*text));
}

}  // namespace vorlane
