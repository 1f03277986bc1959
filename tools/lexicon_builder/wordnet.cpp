#include "lexicon_builder/wordnet.h"

#include <charconv>

#include "core/ascii.h"
#include "core/format.h"

namespace vorlane::lexicon {

namespace {

class Tokens {
public:
    explicit Tokens(std::string_view text) : m_text(text) {}

    std::optional<std::string_view> next() {
        while (!m_text.empty() && m_text.front() == ' ') m_text.remove_prefix(1);
        if (m_text.empty()) return std::nullopt;
        auto end = m_text.find(' ');
        auto token = m_text.substr(0, end);
        m_text.remove_prefix(end == std::string_view::npos ? m_text.size() : end);
        return token;
    }

private:
    std::string_view m_text;
};

template <typename T>
std::optional<T> parse_number(std::optional<std::string_view> token, int base) {
    if (!token || token->empty()) return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(token->data(), token->data() + token->size(), value, base);
    if (ec != std::errc{} || end != token->data() + token->size()) return std::nullopt;
    return value;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

Error bad_line(std::string_view what, std::string_view line) {
    return make_error(vorlane::fill("malformed {} line: {}", what, line.substr(0, 80)));
}

}  // namespace

const char* pos_name(Pos pos) {
    switch (pos) {
        case Pos::noun:
            return "noun";
        case Pos::verb:
            return "verb";
        case Pos::adj:
            return "adj";
        case Pos::adv:
            return "adv";
    }
    return "noun";
}

std::optional<Pos> pos_from_code(char code) {
    switch (code) {
        case 'n':
        case '1':
            return Pos::noun;
        case 'v':
        case '2':
            return Pos::verb;
        case 'a':
        case 's':
        case '3':
        case '5':
            return Pos::adj;
        case 'r':
        case '4':
            return Pos::adv;
        default:
            return std::nullopt;
    }
}

std::string_view strip_adjective_marker(std::string_view word) {
    for (std::string_view marker : {"(a)", "(p)", "(ip)"})
        if (word.size() > marker.size() && word.ends_with(marker))
            return word.substr(0, word.size() - marker.size());
    return word;
}

std::string display_lemma(std::string_view word) {
    std::string out(word);
    for (char& c : out)
        if (c == '_') c = ' ';
    return out;
}

Result<Synset> parse_data_line(std::string_view line) {
    auto bar = line.find(" | ");
    Tokens tokens(line.substr(0, bar));
    Synset synset;
    auto offset = parse_number<std::uint32_t>(tokens.next(), 10);
    auto lex_file = tokens.next();
    auto type = tokens.next();
    if (!offset || !lex_file || !type || type->size() != 1 || !pos_from_code(type->front()))
        return bad_line("data", line);
    synset.offset = *offset;
    synset.pos = *pos_from_code(type->front());

    // Word count and lex ids are hexadecimal.
    auto word_count = parse_number<int>(tokens.next(), 16);
    if (!word_count || *word_count <= 0) return bad_line("data", line);
    for (int i = 0; i < *word_count; ++i) {
        auto word = tokens.next();
        auto lex_id = parse_number<int>(tokens.next(), 16);
        if (!word || !lex_id) return bad_line("data", line);
        synset.words.emplace_back(strip_adjective_marker(*word));
    }

    // The pointer count is decimal; source/target are two hexadecimal word numbers.
    auto pointer_count = parse_number<int>(tokens.next(), 10);
    if (!pointer_count) return bad_line("data", line);
    for (int i = 0; i < *pointer_count; ++i) {
        auto symbol = tokens.next();
        auto target_offset = parse_number<std::uint32_t>(tokens.next(), 10);
        auto target_pos = tokens.next();
        auto source_target = tokens.next();
        if (!symbol || !target_offset || !target_pos || target_pos->size() != 1 ||
            !pos_from_code(target_pos->front()) || !source_target || source_target->size() != 4)
            return bad_line("data", line);
        auto source = parse_number<int>(source_target->substr(0, 2), 16);
        auto target = parse_number<int>(source_target->substr(2, 2), 16);
        if (!source || !target) return bad_line("data", line);
        synset.pointers.push_back(Pointer{std::string(*symbol), *pos_from_code(target_pos->front()),
                                          *target_offset, *source, *target});
    }
    if (bar != std::string_view::npos) synset.gloss = std::string(trim(line.substr(bar + 3)));
    return synset;
}

Gloss split_gloss(std::string_view gloss) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < gloss.size(); ++i) {
        if (gloss[i] == '"') quoted = !quoted;
        if (gloss[i] == ';' && !quoted) {
            parts.push_back(gloss.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(gloss.substr(start));

    Gloss out;
    for (auto part : parts) {
        part = trim(part);
        if (part.empty()) continue;
        if (part.front() == '"') {
            // "text"- Author: the example is what stands between the quotes.
            auto close = part.rfind('"');
            auto text = trim(close > 0 ? part.substr(1, close - 1) : part.substr(1));
            if (!text.empty()) out.examples.emplace_back(text);
            continue;
        }
        // "definition: "example"" and "definition; e.g. "example"" carry their
        // example inside the part.
        if (part.size() >= 2 && part.back() == '"') {
            auto open = part.rfind('"', part.size() - 2);
            if (open != std::string_view::npos && open > 0) {
                auto head = trim(part.substr(0, open));
                bool lead_in = head.ends_with(":") || head.ends_with(")") || head.ends_with("e.g.");
                auto text = trim(part.substr(open + 1, part.size() - open - 2));
                if (lead_in && !text.empty()) {
                    if (head.ends_with(":")) head.remove_suffix(1);
                    if (head.ends_with("e.g.")) head.remove_suffix(4);
                    head = trim(head);
                    if (head.ends_with(";")) head = trim(head.substr(0, head.size() - 1));
                    out.examples.emplace_back(text);
                    part = head;
                }
            }
        }
        if (part.empty()) continue;
        if (!out.definition.empty()) out.definition += "; ";
        out.definition += part;
    }
    return out;
}

std::optional<std::string> pick_example(const std::vector<std::string>& examples, std::string_view word) {
    if (examples.empty()) return std::nullopt;
    auto needle = ascii::to_lower(word);
    for (const auto& example : examples)
        if (!needle.empty() && ascii::to_lower(example).find(needle) != std::string::npos) return example;
    return examples.front();
}

Result<IndexEntry> parse_index_line(std::string_view line) {
    Tokens tokens(line);
    IndexEntry entry;
    auto lemma = tokens.next();
    auto pos = tokens.next();
    auto synset_count = parse_number<int>(tokens.next(), 10);
    auto pointer_count = parse_number<int>(tokens.next(), 10);
    if (!lemma || !pos || pos->size() != 1 || !pos_from_code(pos->front()) || !synset_count || !pointer_count)
        return bad_line("index", line);
    for (int i = 0; i < *pointer_count; ++i)
        if (!tokens.next()) return bad_line("index", line);
    auto sense_count = parse_number<int>(tokens.next(), 10);
    auto tagged_count = parse_number<int>(tokens.next(), 10);
    if (!sense_count || !tagged_count) return bad_line("index", line);
    entry.lemma = ascii::to_lower(*lemma);
    entry.pos = *pos_from_code(pos->front());
    for (int i = 0; i < *synset_count; ++i) {
        auto offset = parse_number<std::uint32_t>(tokens.next(), 10);
        if (!offset) return bad_line("index", line);
        entry.offsets.push_back(*offset);
    }
    return entry;
}

Result<SenseTag> parse_sense_index_line(std::string_view line) {
    // lemma%ss_type:lex_filenum:lex_id:head_word:head_id synset_offset sense_number tag_cnt
    Tokens tokens(line);
    auto key = tokens.next();
    auto offset = tokens.next();
    auto sense_number = tokens.next();
    auto tag_count = parse_number<long>(tokens.next(), 10);
    if (!key || !offset || !sense_number || !tag_count) return bad_line("sense index", line);
    auto percent = key->find('%');
    if (percent == std::string_view::npos || percent + 1 >= key->size()) return bad_line("sense index", line);
    auto pos = pos_from_code((*key)[percent + 1]);
    if (!pos) return bad_line("sense index", line);
    return SenseTag{ascii::to_lower(key->substr(0, percent)), *pos, *tag_count};
}

std::optional<Exception> parse_exception_line(std::string_view line) {
    Tokens tokens(line);
    auto inflected = tokens.next();
    if (!inflected) return std::nullopt;
    Exception out{display_lemma(*inflected), {}};
    while (auto lemma = tokens.next()) out.lemmas.push_back(display_lemma(*lemma));
    if (out.lemmas.empty()) return std::nullopt;
    return out;
}

}  // namespace vorlane::lexicon
