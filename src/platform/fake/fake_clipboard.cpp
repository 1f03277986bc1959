#include "platform/fake/fake_clipboard.h"

#include <algorithm>

#include "capture/clipboard_text.h"

namespace vorlane {

class FakeClipboardSession final : public ClipboardSession {
public:
    explicit FakeClipboardSession(FakeClipboard& owner) : m_owner(owner) {
        m_owner.m_open = true;
        m_owner.m_log.push_back({ClipboardOpKind::Open, 0, {}});
    }
    ~FakeClipboardSession() override {
        m_owner.m_open = false;
        m_owner.m_log.push_back({ClipboardOpKind::Close, 0, {}});
    }

    std::vector<std::uint32_t> formats() override { return m_owner.content_formats(); }

    std::optional<std::size_t> data_size(std::uint32_t format) override {
        auto* data = find(format);
        if (!data || !data->has_handle) return std::nullopt;
        return data->bytes.size();
    }

    std::optional<ClipboardBytes> read(std::uint32_t format) override {
        auto* data = find(format);
        if (!data || !data->has_handle || !data->readable) return std::nullopt;
        return data->bytes;
    }

    bool empty() override {
        m_owner.m_log.push_back({ClipboardOpKind::Empty, 0, {}});
        m_owner.m_content.clear();
        ++m_owner.m_sequence;
        return true;
    }

    bool write(std::uint32_t format, const ClipboardBytes& bytes) override {
        m_owner.m_log.push_back({ClipboardOpKind::Write, format, bytes});
        const auto& rejected = m_owner.m_rejected_formats;
        if (std::find(rejected.begin(), rejected.end(), format) != rejected.end()) return false;
        if (auto* data = find(format))
            data->bytes = bytes;
        else
            m_owner.m_content.push_back({format, bytes});
        ++m_owner.m_sequence;
        return true;
    }

private:
    ClipboardFormatData* find(std::uint32_t format) {
        for (auto& data : m_owner.m_content)
            if (data.format == format) return &data;
        return nullptr;
    }
    FakeClipboard& m_owner;
};

std::unique_ptr<ClipboardSession> FakeClipboard::open() {
    if (m_open || m_held_by_other || m_failing_opens > 0) {
        if (m_failing_opens > 0) --m_failing_opens;
        m_log.push_back({ClipboardOpKind::OpenFailed, 0, {}});
        return nullptr;
    }
    return std::make_unique<FakeClipboardSession>(*this);
}

std::uint32_t FakeClipboard::register_format(std::string_view name) {
    if (auto it = m_registered.find(name); it != m_registered.end()) return it->second;
    const auto id = m_next_format++;
    m_registered.emplace(std::string(name), id);
    return id;
}

bool FakeClipboard::copy_highlighted_text() {
    m_log.push_back({ClipboardOpKind::CopyHighlighted, 0, {}});
    if (!m_highlighted) return false;
    copy_text(*m_highlighted);
    return true;
}

std::optional<std::string> FakeClipboard::read_text() {
    m_log.push_back({ClipboardOpKind::ReadText, 0, {}});
    if (m_open || m_held_by_other) return std::nullopt;
    return text();
}

Status FakeClipboard::write_text(std::string_view text) {
    if (m_write_text_error) return make_error(*m_write_text_error);
    if (m_open || m_held_by_other) return make_error("the clipboard is held by another program");
    const auto block = unicode_text_block(text);
    m_log.push_back({ClipboardOpKind::WriteText, kClipboardUnicodeText, block});
    m_content = {{kClipboardUnicodeText, block}};
    ++m_sequence;
    return {};
}

void FakeClipboard::set_content(std::vector<ClipboardFormatData> content) {
    m_content = std::move(content);
    ++m_sequence;
}

void FakeClipboard::copy_text(std::string_view text) {
    set_content({{kClipboardUnicodeText, unicode_text_block(text)}});
}

std::vector<std::uint32_t> FakeClipboard::content_formats() const {
    std::vector<std::uint32_t> formats;
    for (const auto& data : m_content) formats.push_back(data.format);
    return formats;
}

std::optional<ClipboardBytes> FakeClipboard::bytes_of(std::uint32_t format) const {
    for (const auto& data : m_content)
        if (data.format == format) return data.bytes;
    return std::nullopt;
}

std::optional<std::string> FakeClipboard::text() const {
    auto bytes = bytes_of(kClipboardUnicodeText);
    if (!bytes) return std::nullopt;
    return text_from_unicode_block(*bytes);
}

std::optional<std::uint32_t> FakeClipboard::format_id(std::string_view name) const {
    if (auto it = m_registered.find(name); it != m_registered.end()) return it->second;
    return std::nullopt;
}

std::vector<ClipboardOp> FakeClipboard::ops_of(ClipboardOpKind kind) const {
    std::vector<ClipboardOp> ops;
    for (const auto& op : m_log)
        if (op.kind == kind) ops.push_back(op);
    return ops;
}

}  // namespace vorlane
