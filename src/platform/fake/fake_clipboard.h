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

enum class ClipboardOpKind { Open, OpenFailed, Empty, Write, Close, ReadText, WriteText, CopyHighlighted };

struct ClipboardOp {
    ClipboardOpKind kind;
    std::uint32_t format = 0;
    ClipboardBytes bytes;
};

struct ClipboardFormatData {
    std::uint32_t format = 0;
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
    std::uint32_t register_format(std::string_view name) override;
    std::uint32_t sequence_number() override { return m_sequence; }
    std::optional<std::string> read_text() override;
    Status write_text(std::string_view text) override;
    bool copy_highlighted_text() override;

    // What another program does.
    void set_content(std::vector<ClipboardFormatData> content);
    void copy_text(std::string_view text);  // empty, then Unicode text
    void fail_next_opens(int count) { m_failing_opens = count; }
    void set_held_by_other(bool held) { m_held_by_other = held; }
    void fail_write_text(std::optional<std::string> error) { m_write_text_error = std::move(error); }
    void reject_writes_of(std::uint32_t format) { m_rejected_formats.push_back(format); }
    // What the foreground application has highlighted (nothing by default).
    void set_highlighted_text(std::optional<std::string> text) { m_highlighted = std::move(text); }

    // Inspection.
    const std::vector<ClipboardFormatData>& content() const { return m_content; }
    std::vector<std::uint32_t> content_formats() const;
    std::optional<ClipboardBytes> bytes_of(std::uint32_t format) const;
    std::optional<std::string> text() const;  // format 13 decoded
    std::optional<std::uint32_t> format_id(std::string_view name) const;
    const std::vector<ClipboardOp>& log() const { return m_log; }
    void clear_log() { m_log.clear(); }
    bool is_open() const { return m_open; }
    std::vector<ClipboardOp> ops_of(ClipboardOpKind kind) const;

private:
    friend class FakeClipboardSession;
    std::vector<ClipboardFormatData> m_content;
    std::map<std::string, std::uint32_t, std::less<>> m_registered;
    std::uint32_t m_next_format = 0xC000;
    std::uint32_t m_sequence = 1;
    bool m_open = false;
    bool m_held_by_other = false;
    int m_failing_opens = 0;
    std::optional<std::string> m_write_text_error;
    std::optional<std::string> m_highlighted;
    std::vector<std::uint32_t> m_rejected_formats;
    std::vector<ClipboardOp> m_log;
};

}  // namespace vorlane
