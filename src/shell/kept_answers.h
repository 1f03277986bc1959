#pragma once

// Large answers are kept here and fetched by their page, so that no single
// step of the main loop hands a webview a vault of 160 MB, which holds every
// window for seconds. The transport hands a kept answer out in pieces, one
// per message, all asked for at once (a resource of the page's own origin
// would be read 8 KiB to a step of WebKitGTK's main loop, seconds for a
// vault). The bridge script fetches it and gives the page the same answer.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Answer texts longer than this are kept to be fetched.
inline constexpr std::size_t kAnswerPieceBytes = 512 * 1024;

// Cuts `text` into pieces of at most `max` bytes (at least 4), never inside a
// UTF-8 sequence, so each piece is text of its own. Joined, they are `text`.
std::vector<std::string_view> split_between_characters(std::string_view text, std::size_t max);

// The kept answers of one page. Thread-safe.
class KeptAnswers {
public:
    struct Kept {
        std::uint64_t id = 0;
        std::size_t count = 0;  // its pieces of at most kAnswerPieceBytes
    };

    // The page the answers are for: it changes when the page is loaded again
    // (clear()). A call takes it when it comes in, and its answer is kept
    // only for that same page.
    std::uint64_t page() const;

    // Keeps the answer's text; nullopt when the page it was for is gone.
    std::optional<Kept> keep(std::string text, std::uint64_t page);

    // As keep(), for a transport whose page holds the values of the last
    // kSentRemembered answers handed to it, by their digest: an answer with
    // the text of one of those is not kept again (`same`), unless `fresh`
    // (the page no longer holds it). A vault asked for twice in a row then
    // crosses to the page once. Its pieces are written as JSON strings here,
    // on the caller's thread; it is handed out in pieces only.
    struct Handed {
        std::string digest;
        bool same = false;
        Kept kept;  // when not `same`
    };
    static constexpr std::size_t kSentRemembered = 2;
    std::optional<Handed> hand(std::string text, std::uint64_t page, bool fresh);

    // The whole text of answer `id`, handed out once.
    std::optional<std::string> take(std::uint64_t id);

    // Piece `index` of answer `id` as a JSON string, handed out once; the
    // answer is dropped with its last piece.
    std::optional<std::string> take_piece(std::uint64_t id, std::size_t index);

    // The page was loaded again: nothing kept can be fetched any more.
    void clear();

    // How many answers are kept (for tests).
    std::size_t kept() const;

private:
    struct Answer {
        std::string text;
        std::vector<std::string_view> pieces;  // into `text`
        // Or, for one handed over by hand(), its pieces already written as
        // JSON strings (off the main thread that hands them out), and no text.
        std::vector<std::string> written;
        std::vector<bool> taken;
        std::size_t left = 0;
    };
    mutable std::mutex m_mutex;
    std::uint64_t m_page = 1;
    std::uint64_t m_next = 1;
    std::map<std::uint64_t, Answer> m_answers;
    std::vector<std::string> m_sent;  // digests handed to the page, newest last
};

// A digest of an answer's text: its size and a 64-bit hash of it.
std::string answer_digest(std::string_view text);

// The answer a page is sent in place of a kept one, inside braces after the
// transport's own members (`prefix`, e.g. `"id":7,`): {"pieces":{"id":…,"count":…}}.
std::string pieces_answer_text(const KeptAnswers::Kept& kept, std::string_view prefix = {});
// The answer a page is sent in place of one it holds: {"same":"…"}.
std::string same_answer_text(std::string_view digest);

}  // namespace vorlane
