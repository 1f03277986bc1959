// The clipboard port over the CLIPBOARD selection. Targets are formats:
// UTF8_STRING is Unicode text (id 13, converted to and from UTF-16LE), every
// other target a registered name with an id from 0xC000 up. Writing collects
// the targets; closing the session publishes them by owning the selection.

#include <map>
#include <mutex>

#include "capture/clipboard_text.h"
#include "platform/clipboard.h"
#include "platform/linux/x11/x11_selection_owner.h"
#include "platform/linux/x11/x11_selection_reader.h"

namespace vorlane {

namespace {

constexpr std::uint32_t kFirstRegisteredId = 0xC000;
constexpr const char* kUtf8Target = "UTF8_STRING";
// Clipboard managers (Klipper and its kin) skip content that carries this target.
constexpr const char* kManagerHintTarget = "x-kde-passwordManagerHint";
constexpr const char* kExclusionNames[] = {"ExcludeClipboardContentFromMonitorProcessing",
                                           "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"};

class X11Clipboard;

class X11ClipboardSession final : public ClipboardSession {
public:
    explicit X11ClipboardSession(X11Clipboard& clipboard) : m_clipboard(clipboard) {}
    ~X11ClipboardSession() override;

    std::vector<std::uint32_t> formats() override;
    std::optional<std::size_t> data_size(std::uint32_t format) override {
        auto bytes = read(format);
        return bytes ? std::optional<std::size_t>(bytes->size()) : std::nullopt;
    }
    std::optional<ClipboardBytes> read(std::uint32_t format) override;
    bool empty() override {
        m_emptied = true;
        m_pending.clear();
        return true;
    }
    bool write(std::uint32_t format, const ClipboardBytes& bytes) override;

private:
    x11::SelectionReader* reader() {
        if (!m_reader) m_reader = x11::SelectionReader::open();
        return m_reader.get();
    }

    X11Clipboard& m_clipboard;
    std::unique_ptr<x11::SelectionReader> m_reader;
    std::map<std::uint32_t, std::optional<ClipboardBytes>> m_cache;
    bool m_emptied = false;
    std::vector<x11::SelectionItem> m_pending;
};

class X11Clipboard final : public Clipboard {
public:
    // Starting the owner now starts the sequence count.
    X11Clipboard() { x11::SelectionOwner::instance(); }

    std::unique_ptr<ClipboardSession> open() override {
        if (!owner()) return nullptr;
        return std::make_unique<X11ClipboardSession>(*this);
    }

    std::uint32_t register_format(std::string_view name) override {
        if (name.empty()) return 0;
        std::lock_guard lock(m_mutex);
        if (name == kUtf8Target) return kClipboardUnicodeText;
        auto it = m_ids.find(std::string(name));
        if (it != m_ids.end()) return it->second;
        auto id = static_cast<std::uint32_t>(kFirstRegisteredId + m_names.size());
        m_names.emplace_back(name);
        m_ids.emplace(std::string(name), id);
        return id;
    }

    std::uint32_t sequence_number() override {
        auto* o = owner();
        return o ? o->sequence() : 0;
    }

    std::optional<std::string> read_text() override {
        auto reader = x11::SelectionReader::open();
        if (!reader) return std::nullopt;
        auto text = reader->read_text();
        if (text) {
            if (auto nul = text->find('\0'); nul != std::string::npos) text->resize(nul);
        }
        return text;
    }

    Status write_text(std::string_view text) override { return publish_text(text, false); }

    // A terminal without a copy key has put its highlighted text into PRIMARY.
    bool copy_highlighted_text() override {
        auto reader = x11::SelectionReader::open(std::chrono::milliseconds(150), "PRIMARY",
                                                 std::chrono::milliseconds(300));
        if (!reader) return false;
        auto text = reader->read_text();
        if (!text || text->empty()) return false;
        return publish_text(*text, true).ok();
    }

    Status publish_text(std::string_view text, bool replace_unfetched) {
        auto* o = owner();
        if (!o) return make_error("no X display for the clipboard");
        std::vector<x11::SelectionItem> items;
        for (const char* target : {kUtf8Target, "text/plain;charset=utf-8", "TEXT"})
            items.push_back({target, {kUtf8Target, 8, std::string(text)}});
        if (!o->publish(std::move(items), replace_unfetched))
            return make_error("the X server did not hand over the clipboard selection");
        return {};
    }

    std::optional<std::string> target_of(std::uint32_t format) {
        if (format == kClipboardUnicodeText) return std::string(kUtf8Target);
        std::lock_guard lock(m_mutex);
        if (format < kFirstRegisteredId || format - kFirstRegisteredId >= m_names.size()) return std::nullopt;
        return m_names[format - kFirstRegisteredId];
    }

    // The type and format the owner answered with last time, so that a
    // restore serves the target as it was served before.
    void remember(const std::string& target, const x11::SelectionData& data) {
        std::lock_guard lock(m_mutex);
        m_shapes[target] = {data.type, data.format};
    }
    std::pair<std::string, int> shape_of(const std::string& target) {
        std::lock_guard lock(m_mutex);
        auto it = m_shapes.find(target);
        if (it == m_shapes.end()) return {target, 8};
        return it->second;
    }

    x11::SelectionOwner* owner() { return x11::SelectionOwner::instance(); }

private:
    std::mutex m_mutex;
    std::map<std::string, std::uint32_t> m_ids;
    std::vector<std::string> m_names;
    std::map<std::string, std::pair<std::string, int>> m_shapes;
};

X11ClipboardSession::~X11ClipboardSession() {
    if (!m_emptied) return;
    bool excluded = false;
    for (const auto& item : m_pending)
        for (const char* name : kExclusionNames) excluded = excluded || item.target == name;
    if (excluded) m_pending.push_back({kManagerHintTarget, {kManagerHintTarget, 8, "secret"}});
    if (auto* owner = m_clipboard.owner()) owner->publish(std::move(m_pending));
}

std::vector<std::uint32_t> X11ClipboardSession::formats() {
    std::vector<std::uint32_t> out;
    auto* r = reader();
    if (!r) return out;
    for (const std::string& target : r->targets()) {
        if (target == kManagerHintTarget)
            continue;  // our own marker, written again with the exclusion formats
        out.push_back(m_clipboard.register_format(target));
    }
    return out;
}

std::optional<ClipboardBytes> X11ClipboardSession::read(std::uint32_t format) {
    if (auto it = m_cache.find(format); it != m_cache.end()) return it->second;
    std::optional<ClipboardBytes> result;
    auto target = m_clipboard.target_of(format);
    auto* r = reader();
    if (target && r) {
        if (auto data = r->read(*target)) {
            m_clipboard.remember(*target, *data);
            result =
                format == kClipboardUnicodeText ? unicode_text_block(data->bytes) : std::move(data->bytes);
        }
    }
    m_cache[format] = result;
    return result;
}

bool X11ClipboardSession::write(std::uint32_t format, const ClipboardBytes& bytes) {
    // Targets can only be added to content we publish ourselves.
    if (!m_emptied) return false;
    auto target = m_clipboard.target_of(format);
    if (!target) return false;
    x11::SelectionItem item;
    item.target = *target;
    if (format == kClipboardUnicodeText) {
        item.data = {kUtf8Target, 8, text_from_unicode_block(bytes)};
    } else {
        auto [type, fmt] = m_clipboard.shape_of(*target);
        item.data = {type, fmt, bytes};
    }
    for (auto& existing : m_pending) {
        if (existing.target == item.target) {
            existing = std::move(item);
            return true;
        }
    }
    m_pending.push_back(std::move(item));
    return true;
}

}  // namespace

std::unique_ptr<Clipboard> make_system_clipboard() { return std::make_unique<X11Clipboard>(); }

}  // namespace vorlane
