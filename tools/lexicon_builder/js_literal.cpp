#include "lexicon_builder/js_literal.h"

#include <charconv>
#include <optional>

#include "core/unicode.h"

namespace vorlane::lexicon {

namespace {

using unicode::append_utf8;

// A cursor over the literal's text that skips blanks and comments between tokens.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool at_end() {
        skip_blank();
        return m_pos >= m_text.size();
    }
    char peek() {
        skip_blank();
        return m_pos < m_text.size() ? m_text[m_pos] : '\0';
    }
    bool accept(char c) {
        if (peek() != c) return false;
        ++m_pos;
        return true;
    }

    Result<std::string> string_literal() {
        char quote = peek();
        if (quote != '\'' && quote != '"') return make_error(error_here("a string literal"));
        ++m_pos;
        std::string out;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == quote) return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) break;
            char e = m_text[m_pos++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'u': {
                    if (m_pos + 4 > m_text.size()) return make_error(error_here("four hex digits"));
                    unsigned value = 0;
                    auto [end, ec] =
                        std::from_chars(m_text.data() + m_pos, m_text.data() + m_pos + 4, value, 16);
                    if (ec != std::errc{} || end != m_text.data() + m_pos + 4)
                        return make_error(error_here("four hex digits"));
                    m_pos += 4;
                    append_utf8(out, static_cast<char32_t>(value));
                    break;
                }
                default:
                    out += e;
                    break;  // \' \" \\ and the rest stand for themselves
            }
        }
        return make_error("unterminated string literal");
    }

    std::string error_here(std::string_view expected) const {
        return "expected " + std::string(expected) + " at byte " + std::to_string(m_pos);
    }

    void seek_after(char c) {
        auto at = m_text.find(c, m_pos);
        m_pos = at == std::string_view::npos ? m_text.size() : at + 1;
    }

private:
    void skip_blank() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "//") {
                auto end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end;
            } else if (m_text.substr(m_pos, 2) == "/*") {
                auto end = m_text.find("*/", m_pos + 2);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 2;
            } else {
                break;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace

Result<std::vector<std::string>> parse_js_string_array(std::string_view source) {
    Scanner scan(source);
    scan.seek_after('=');
    if (!scan.accept('[')) return make_error(scan.error_here("'['"));
    std::vector<std::string> out;
    while (!scan.accept(']')) {
        auto value = scan.string_literal();
        if (!value) return std::move(value).take_error();
        out.push_back(std::move(*value));
        if (!scan.accept(',') && scan.peek() != ']') return make_error(scan.error_here("',' or ']'"));
    }
    return out;
}

Result<std::vector<std::pair<std::string, std::string>>> parse_js_string_object(std::string_view source) {
    Scanner scan(source);
    scan.seek_after('=');
    if (!scan.accept('{')) return make_error(scan.error_here("'{'"));
    std::vector<std::pair<std::string, std::string>> out;
    while (!scan.accept('}')) {
        auto key = scan.string_literal();
        if (!key) return std::move(key).take_error();
        if (!scan.accept(':')) return make_error(scan.error_here("':'"));
        auto value = scan.string_literal();
        if (!value) return std::move(value).take_error();
        out.emplace_back(std::move(*key), std::move(*value));
        if (!scan.accept(',') && scan.peek() != '}') return make_error(scan.error_here("',' or '}'"));
    }
    return out;
}

}  // namespace vorlane::lexicon
