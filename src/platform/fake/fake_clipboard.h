#pragma once

// An in-memory clipboard that another "program" can fill, hold open or make
// refuse, and that logs every operation made on it in order.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard.h"

namespace vorlane {

enum class ClipboardOpKind {
    Open,
    OpenFailed,
    Empty,
    Write,
    Close,
    ReadText,
    WriteText,
    CopyHighlighted,
    WaitForFetch,
    Keep,     // keep_outside; the op's bytes hold the id
    Release,  // release_kept
};

// The fake's one text format: text is kept as UTF-8 bytes under this name.
inline constexpr std::string_view kFakeTextFormat = "text/plain;charset=utf-8";

struct ClipboardOp {
    ClipboardOpKind kind;
    std::string format;
    ClipboardBytes bytes;
};

struct ClipboardFormatData {
    std::string format;
    ClipboardBytes bytes;
    bool has_handle = true;  // false: listed, but GetClipboardData gives none
    bool readable = true;    // false: the block cannot be locked
    bool operator==(const ClipboardFormatData& other) const {
        return format == other.format && bytes == other.bytes;
    }
};

class FakeClipboard final : public Clipboard {
public:
    std::unique_ptr<ClipboardSession> open() override;
    std::uint32_t sequence_number() override { return m_sequence; }
    std::optional<std::string> read_text() override;
    Status write_text(std::string_view text) override;
    bool copy_highlighted_text() override;
    std::optional<std::string> highlighted_text() override { return m_highlighted; }
    std::uint64_t fetches() override { return m_fetches; }
    // Answers at once: a fetch is made by the test (fetch_text), typically
    // when the paste key is sent.
    bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) override;
    std::uint64_t keep_outside(std::span<const ClipboardEntry> saved) override;
    void release_kept(std::uint64_t id) override;

    // What another program does.
    void set_content(std::vector<ClipboardFormatData> content);
    void copy_text(std::string_view text);  // empty, then Unicode text
    void fail_next_opens(int count) { m_failing_opens = count; }
    void set_held_by_other(bool held) { m_held_by_other = held; }
    void fail_write_text(std::optional<std::string> error) { m_write_text_error = std::move(error); }
    void reject_writes_of(std::string format) { m_rejected_formats.push_back(std::move(format)); }
    // The owner does not answer for all its content in time.
    void set_incomplete(bool incomplete) { m_incomplete = incomplete; }
    // Another program pastes: it fetches the text we put there.
    void fetch_text() { ++m_fetches; }
    // What the foreground application has highlighted (nothing by default).
    void set_highlighted_text(std::optional<std::string> text) { m_highlighted = std::move(text); }

    // Inspection.
    const std::vector<ClipboardFormatData>& content() const { return m_content; }
    std::vector<std::string> content_formats() const;
    std::optional<ClipboardBytes> bytes_of(std::string_view format) const;
    std::optional<std::string> text() const;  // the text format's bytes
    const std::vector<ClipboardOp>& log() const { return m_log; }
    void clear_log() { m_log.clear(); }
    bool is_open() const { return m_open; }
    std::vector<ClipboardOp> ops_of(ClipboardOpKind kind) const;
    // What is kept outside the process right now, by id (oldest first).
    const std::map<std::uint64_t, std::vector<ClipboardEntry>>& kept() const { return m_kept; }

private:
    friend class FakeClipboardSession;
    std::vector<ClipboardFormatData> m_content;
    std::uint32_t m_sequence = 1;
    bool m_open = false;
    bool m_held_by_other = false;
    int m_failing_opens = 0;
    std::optional<std::string> m_write_text_error;
    std::optional<std::string> m_highlighted;
    std::vector<std::string> m_rejected_formats;
    std::uint64_t m_fetches = 0;
    bool m_incomplete = false;
    std::map<std::uint64_t, std::vector<ClipboardEntry>> m_kept;
    std::uint64_t m_next_kept = 1;
    std::vector<ClipboardOp> m_log;
};

}  // namespace vorlane
