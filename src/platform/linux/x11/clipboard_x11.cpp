// The clipboard port over the CLIPBOARD selection. Targets are formats, read
// and served with their bytes, type and item size exactly as the owner served
// them. Writing collects the targets; closing the session publishes them by
// owning the selection.

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/clipboard.h"
#include "platform/linux/x11/x11_clipboard_keeper.h"
#include "platform/linux/x11/x11_selection_owner.h"
#include "platform/linux/x11/x11_selection_reader.h"

namespace vorlane {

namespace {

constexpr const char* kUtf8Target = "UTF8_STRING";
// What a paste of our text may ask for; all served as UTF-8.
constexpr const char* kTextTargets[] = {kUtf8Target, "text/plain;charset=utf-8", "TEXT"};
// Clipboard managers (Klipper and its kin) skip content that carries this target.
constexpr const char* kManagerHintTarget = "x-kde-passwordManagerHint";
constexpr const char* kManagerHintValue = "secret";
constexpr const char* kExclusionNames[] = {"ExcludeClipboardContentFromMonitorProcessing",
                                           "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"};

std::vector<x11::SelectionItem> text_items(std::string_view text) {
    std::vector<x11::SelectionItem> items;
    for (const char* target : kTextTargets)
        items.push_back({target, {kUtf8Target, 8, std::string(text)}, true});
    return items;
}

class X11Clipboard;

class X11ClipboardSession final : public ClipboardSession {
public:
    explicit X11ClipboardSession(X11Clipboard& clipboard) : m_clipboard(clipboard) {}
    ~X11ClipboardSession() override;

    std::vector<std::string> formats() override;
    std::optional<std::size_t> data_size(std::string_view format) override {
        const auto* bytes = cached(format);
        return bytes ? std::optional<std::size_t>(bytes->size()) : std::nullopt;
    }
    std::optional<ClipboardBytes> read(std::string_view format) override {
        const auto* bytes = cached(format);
        return bytes ? std::optional<ClipboardBytes>(*bytes) : std::nullopt;
    }
    bool empty() override {
        m_emptied = true;
        m_pending.clear();
        m_pending_at.clear();
        return true;
    }
    bool write(std::string_view format, const ClipboardBytes& bytes) override;
    bool write_text(std::string_view utf8) override {
        if (!m_emptied) return false;
        for (auto& item : text_items(utf8)) add(std::move(item));
        return true;
    }

private:
    // Everything one save reads, TARGETS included, shares this budget, so
    // an owner that is slow, silent or offers thousands of targets cannot
    // hold a capture longer.
    x11::SelectionReader* reader() {
        if (!m_reader)
            m_reader = x11::SelectionReader::open(std::chrono::milliseconds(500), "CLIPBOARD",
                                                  std::chrono::milliseconds(1500));
        return m_reader.get();
    }
    bool complete() override { return m_complete; }
    const ClipboardBytes* cached(std::string_view format);
    // Found by name, not by a walk: a restore of an owner's thousands of
    // targets would otherwise compare each with all before it.
    void add(x11::SelectionItem item) {
        const auto [at, added] = m_pending_at.try_emplace(item.target, m_pending.size());
        if (added) {
            m_pending.push_back(std::move(item));
        } else {
            m_pending[at->second] = std::move(item);
        }
    }

    X11Clipboard& m_clipboard;
    std::unique_ptr<x11::SelectionReader> m_reader;
    std::map<std::string, std::optional<ClipboardBytes>, std::less<>> m_cache;
    bool m_emptied = false;
    bool m_complete = true;
    std::vector<x11::SelectionItem> m_pending;
    std::unordered_map<std::string, std::size_t> m_pending_at;  // target -> index in m_pending
};

class X11Clipboard final : public Clipboard {
public:
    // Starting the owner now starts the sequence count.
    X11Clipboard() { x11::SelectionOwner::instance(); }

    std::unique_ptr<ClipboardSession> open() override {
        if (!owner()) return nullptr;
        return std::make_unique<X11ClipboardSession>(*this);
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
        auto text = highlighted_text();
        return text && publish_text(*text, true).ok();
    }

    std::optional<std::string> highlighted_text() override {
        auto* o = owner();
        if (!o || !o->primary_is_fresh()) return std::nullopt;  // a click has cleared it since
        auto reader = x11::SelectionReader::open(std::chrono::milliseconds(150), "PRIMARY",
                                                 std::chrono::milliseconds(300));
        if (!reader) return std::nullopt;
        auto text = reader->read_text();
        if (!text || text->empty()) return std::nullopt;
        return text;
    }

    std::uint64_t fetches() override {
        auto* o = owner();
        return o ? o->fetches() : 0;
    }

    bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) override {
        auto* o = owner();
        return o && o->wait_for_fetch(seen, bound);
    }

    // The keeper is handed what restoring would publish: the saved targets
    // as they were served, then the exclusion marks and the managers' hint.
    std::uint64_t keep_outside(std::span<const ClipboardEntry> saved) override {
        std::vector<std::pair<std::string, int>> shapes;
        shapes.reserve(saved.size() + std::size(kExclusionNames));
        for (const auto& entry : saved) shapes.push_back(shape_of(entry.format));
        for (const char* name : kExclusionNames) shapes.push_back(shape_of(name));
        static const std::string kZero(4, '\0');
        std::vector<keeper::KeptFormatView> formats;
        formats.reserve(shapes.size() + 1);
        std::size_t i = 0;
        for (const auto& entry : saved) {
            const auto& [type, unit] = shapes[i++];
            if (!entry.bytes.empty()) formats.push_back({entry.format, type, unit, entry.bytes});
        }
        for (const char* name : kExclusionNames) {
            const auto& [type, unit] = shapes[i++];
            formats.push_back({name, type, unit, kZero});
        }
        formats.push_back({kManagerHintTarget, kManagerHintTarget, 8, kManagerHintValue});
        return x11::program_keeper().keep(formats);
    }

    void release_kept(std::uint64_t id) override { x11::program_keeper().release(id); }

    Status publish_text(std::string_view text, bool replace_unfetched) {
        auto* o = owner();
        if (!o) return make_error("no X display for the clipboard");
        if (!o->publish(text_items(text), replace_unfetched))
            return make_error("the X server did not hand over the clipboard selection");
        return {};
    }

    // The type and item size the owner answered with last time, so that a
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
    std::map<std::string, std::pair<std::string, int>> m_shapes;
};

X11ClipboardSession::~X11ClipboardSession() {
    if (!m_emptied) return;
    bool excluded = false;
    for (const char* name : kExclusionNames) excluded = excluded || m_pending_at.contains(name);
    if (excluded) m_pending.push_back({kManagerHintTarget, {kManagerHintTarget, 8, kManagerHintValue}});
    if (auto* owner = m_clipboard.owner()) owner->publish(std::move(m_pending));
}

std::vector<std::string> X11ClipboardSession::formats() {
    std::vector<std::string> out;
    auto* r = reader();
    if (!r) return out;
    for (std::string& target : r->targets()) {
        if (target == kManagerHintTarget)
            continue;  // our own marker, written again with the exclusion formats
        out.push_back(std::move(target));
    }
    // All of them at once: the save reads each one next.
    bool read_all = true;
    auto data = r->read_many(out, read_all);
    for (size_t i = 0; i < out.size(); ++i) {
        if (data[i]) m_clipboard.remember(out[i], *data[i]);
        m_cache.emplace(out[i],
                        data[i] ? std::optional<ClipboardBytes>(std::move(data[i]->bytes)) : std::nullopt);
    }
    m_complete = read_all && r->answered_in_time();
    return out;
}

const ClipboardBytes* X11ClipboardSession::cached(std::string_view format) {
    auto it = m_cache.find(format);
    if (it == m_cache.end()) {
        std::optional<ClipboardBytes> result;
        const std::string target(format);
        if (auto* r = reader()) {
            if (auto data = r->read(target)) {
                m_clipboard.remember(target, *data);
                result = std::move(data->bytes);
            }
        }
        it = m_cache.emplace(target, std::move(result)).first;
    }
    return it->second ? &*it->second : nullptr;
}

bool X11ClipboardSession::write(std::string_view format, const ClipboardBytes& bytes) {
    // Targets can only be added to content we publish ourselves.
    if (!m_emptied || format.empty()) return false;
    x11::SelectionItem item;
    item.target = std::string(format);
    auto [type, fmt] = m_clipboard.shape_of(item.target);
    item.data = {type, fmt, bytes};
    add(std::move(item));
    return true;
}

}  // namespace

std::unique_ptr<Clipboard> make_system_clipboard() { return std::make_unique<X11Clipboard>(); }

}  // namespace vorlane
