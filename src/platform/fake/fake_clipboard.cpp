#include "platform/fake/fake_clipboard.h"

#include <algorithm>

namespace vorlane {

class FakeClipboardSession final : public ClipboardSession {
public:
    explicit FakeClipboardSession(FakeClipboard& owner) : m_owner(owner) {
        m_owner.m_open = true;
        m_owner.m_log.push_back({ClipboardOpKind::Open, {}, {}});
    }
    ~FakeClipboardSession() override {
        m_owner.m_open = false;
        m_owner.m_log.push_back({ClipboardOpKind::Close, {}, {}});
    }

    std::vector<std::string> formats() override { return m_owner.content_formats(); }

    std::optional<std::size_t> data_size(std::string_view format) override {
        auto* data = find(format);
        if (!data || !data->has_handle) return std::nullopt;
        return data->bytes.size();
    }

    std::optional<ClipboardBytes> read(std::string_view format) override {
        auto* data = find(format);
        if (!data || !data->has_handle || !data->readable) return std::nullopt;
        return data->bytes;
    }

    bool empty() override {
        m_owner.m_log.push_back({ClipboardOpKind::Empty, {}, {}});
        m_owner.m_content.clear();
        ++m_owner.m_sequence;
        return true;
    }

    bool write(std::string_view format, const ClipboardBytes& bytes) override {
        m_owner.m_log.push_back({ClipboardOpKind::Write, std::string(format), bytes});
        const auto& rejected = m_owner.m_rejected_formats;
        if (std::find(rejected.begin(), rejected.end(), format) != rejected.end()) return false;
        if (auto* data = find(format))
            data->bytes = bytes;
        else
            m_owner.m_content.push_back({std::string(format), bytes});
        ++m_owner.m_sequence;
        return true;
    }

    bool write_text(std::string_view utf8) override { return write(kFakeTextFormat, ClipboardBytes(utf8)); }
    bool complete() override { return !m_owner.m_incomplete; }

private:
    ClipboardFormatData* find(std::string_view format) {
        for (auto& data : m_owner.m_content)
            if (data.format == format) return &data;
        return nullptr;
    }
    FakeClipboard& m_owner;
};

std::unique_ptr<ClipboardSession> FakeClipboard::open() {
    if (m_open || m_held_by_other || m_failing_opens > 0) {
        if (m_failing_opens > 0) --m_failing_opens;
        m_log.push_back({ClipboardOpKind::OpenFailed, {}, {}});
        return nullptr;
    }
    return std::make_unique<FakeClipboardSession>(*this);
}

bool FakeClipboard::wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) {
    m_log.push_back({ClipboardOpKind::WaitForFetch, std::to_string(bound.count()), {}});
    return m_fetches > seen;
}

std::uint64_t FakeClipboard::keep_outside(std::span<const ClipboardEntry> saved) {
    const std::uint64_t id = m_next_kept++;
    m_kept[id] = {saved.begin(), saved.end()};
    m_log.push_back({ClipboardOpKind::Keep, {}, std::to_string(id)});
    return id;
}

void FakeClipboard::release_kept(std::uint64_t id) {
    m_kept.erase(id);
    m_log.push_back({ClipboardOpKind::Release, {}, std::to_string(id)});
}

bool FakeClipboard::copy_highlighted_text() {
    m_log.push_back({ClipboardOpKind::CopyHighlighted, {}, {}});
    if (!m_highlighted) return false;
    copy_text(*m_highlighted);
    return true;
}

std::optional<std::string> FakeClipboard::read_text() {
    m_log.push_back({ClipboardOpKind::ReadText, {}, {}});
    if (m_open || m_held_by_other) return std::nullopt;
    return text();
}

Status FakeClipboard::write_text(std::string_view text) {
    if (m_write_text_error) return make_error(*m_write_text_error);
    if (m_open || m_held_by_other) return make_error("the clipboard is held by another program");
    const ClipboardBytes bytes(text);
    m_log.push_back({ClipboardOpKind::WriteText, std::string(kFakeTextFormat), bytes});
    m_content = {{std::string(kFakeTextFormat), bytes}};
    ++m_sequence;
    return {};
}

void FakeClipboard::set_content(std::vector<ClipboardFormatData> content) {
    m_content = std::move(content);
    ++m_sequence;
}

void FakeClipboard::copy_text(std::string_view text) {
    set_content({{std::string(kFakeTextFormat), ClipboardBytes(text)}});
}

std::vector<std::string> FakeClipboard::content_formats() const {
    std::vector<std::string> formats;
    for (const auto& data : m_content) formats.push_back(data.format);
    return formats;
}

std::optional<ClipboardBytes> FakeClipboard::bytes_of(std::string_view format) const {
    for (const auto& data : m_content)
        if (data.format == format) return data.bytes;
    return std::nullopt;
}

std::optional<std::string> FakeClipboard::text() const {
    auto bytes = bytes_of(kFakeTextFormat);
    if (!bytes) return std::nullopt;
    return bytes->substr(0, bytes->find('\0'));
}

std::vector<ClipboardOp> FakeClipboard::ops_of(ClipboardOpKind kind) const {
    std::vector<ClipboardOp> ops;
    for (const auto& op : m_log)
        if (op.kind == kind) ops.push_back(op);
    return ops;
}

}  // namespace vorlane
