#include "shell/kept_answers.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

namespace vorlane {

namespace {

std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::vector<std::string_view> split_between_characters(std::string_view text, std::size_t max) {
    max = std::max<std::size_t>(max, 4);  // room for the longest UTF-8 sequence
    std::vector<std::string_view> pieces;
    while (text.size() > max) {
        std::size_t cut = max;
        // Back off the continuation bytes (10xxxxxx) to the sequence's start.
        for (std::size_t back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
            --cut;
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = max;  // not UTF-8: cut anywhere
        pieces.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    if (!text.empty() || pieces.empty()) pieces.push_back(text);
    return pieces;
}

std::uint64_t KeptAnswers::page() const {
    std::lock_guard lock(m_mutex);
    return m_page;
}

std::optional<KeptAnswers::Kept> KeptAnswers::keep(std::string text, std::uint64_t page) {
    std::lock_guard lock(m_mutex);
    if (page != m_page) return std::nullopt;
    const std::uint64_t id = m_next++;
    Answer& answer = m_answers[id];
    answer.text = std::move(text);
    answer.pieces = split_between_characters(answer.text, kAnswerPieceBytes);
    answer.taken.assign(answer.pieces.size(), false);
    answer.left = answer.pieces.size();
    return Kept{id, answer.pieces.size()};
}

std::optional<KeptAnswers::Handed> KeptAnswers::hand(std::string text, std::uint64_t page, bool fresh) {
    Handed handed;
    handed.digest = answer_digest(text);  // outside the lock, as the writing below: both read it all
    {
        std::lock_guard lock(m_mutex);
        if (page != m_page) return std::nullopt;
        const auto sent = std::find(m_sent.begin(), m_sent.end(), handed.digest);
        if (sent != m_sent.end() && !fresh) {
            handed.same = true;
            return handed;
        }
    }
    std::vector<std::string> written;
    for (const auto piece : split_between_characters(text, kAnswerPieceBytes))
        written.push_back(json_string(piece));
    text = std::string();

    std::lock_guard lock(m_mutex);
    if (page != m_page) return std::nullopt;
    if (const auto sent = std::find(m_sent.begin(), m_sent.end(), handed.digest); sent != m_sent.end())
        m_sent.erase(sent);
    m_sent.push_back(handed.digest);
    if (m_sent.size() > kSentRemembered) m_sent.erase(m_sent.begin());
    const std::uint64_t id = m_next++;
    Answer& answer = m_answers[id];
    answer.written = std::move(written);
    answer.taken.assign(answer.written.size(), false);
    answer.left = answer.written.size();
    handed.kept = Kept{id, answer.written.size()};
    return handed;
}

std::optional<std::string> KeptAnswers::take(std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    const auto found = m_answers.find(id);
    if (found == m_answers.end() || !found->second.written.empty() ||
        found->second.left != found->second.pieces.size())
        return std::nullopt;
    std::string text = std::move(found->second.text);
    m_answers.erase(found);
    return text;
}

std::optional<std::string> KeptAnswers::take_piece(std::uint64_t id, std::size_t index) {
    std::lock_guard lock(m_mutex);
    const auto found = m_answers.find(id);
    if (found == m_answers.end()) return std::nullopt;
    Answer& answer = found->second;
    if (index >= answer.taken.size() || answer.taken[index]) return std::nullopt;
    answer.taken[index] = true;
    std::string piece =
        answer.written.empty() ? json_string(answer.pieces[index]) : std::move(answer.written[index]);
    if (--answer.left == 0) m_answers.erase(found);
    return piece;
}

void KeptAnswers::clear() {
    std::map<std::uint64_t, Answer> dropped;
    std::lock_guard lock(m_mutex);
    ++m_page;
    dropped.swap(m_answers);
    m_sent.clear();
}

std::size_t KeptAnswers::kept() const {
    std::lock_guard lock(m_mutex);
    return m_answers.size();
}

std::string pieces_answer_text(const KeptAnswers::Kept& kept, std::string_view prefix) {
    std::string out = "{";
    out += prefix;
    out +=
        "\"pieces\":{\"id\":" + std::to_string(kept.id) + ",\"count\":" + std::to_string(kept.count) + "}}";
    return out;
}

std::string answer_digest(std::string_view text) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(std::hash<std::string_view>{}(text)));
    return std::to_string(text.size()) + "-" + hash;
}

std::string same_answer_text(std::string_view digest) { return "{\"same\":\"" + std::string(digest) + "\"}"; }

}  // namespace vorlane
