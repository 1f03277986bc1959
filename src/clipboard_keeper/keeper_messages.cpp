#include "clipboard_keeper/keeper_messages.h"

#include <algorithm>
#include <cstring>

namespace vorlane::keeper {

namespace {

enum class Kind : std::uint8_t { keep = 1, release = 2 };

// Pieces this large are written and read in place rather than gathered.
constexpr std::size_t kStraightThrough = 64 * 1024;

template <typename T>
void append(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

void append_text(std::string& out, std::string_view text) {
    append(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

template <typename T>
bool get(const Reader& read, T& value) {
    char bytes[sizeof(T)];
    if (!read(bytes, sizeof(T))) return false;
    std::memcpy(&value, bytes, sizeof(T));
    return true;
}

bool get_text(const Reader& read, std::string& text, std::size_t limit) {
    std::uint32_t size = 0;
    if (!get(read, size) || size > limit) return false;
    text.resize(size);
    return size == 0 || read(text.data(), size);
}

}  // namespace

bool write_keep(const Writer& write, std::uint64_t id, std::span<const KeptFormatView> formats) {
    std::string gathered;
    auto flush = [&] {
        const bool ok = gathered.empty() || write(gathered);
        gathered.clear();
        return ok;
    };
    append(gathered, Kind::keep);
    append(gathered, id);
    append(gathered, static_cast<std::uint32_t>(formats.size()));
    for (const auto& format : formats) {
        append_text(gathered, format.name);
        append_text(gathered, format.type);
        append(gathered, static_cast<std::uint8_t>(format.unit));
        append(gathered, static_cast<std::uint64_t>(format.bytes.size()));
        if (format.bytes.size() >= kStraightThrough) {
            if (!flush() || !write(format.bytes)) return false;
            continue;
        }
        gathered.append(format.bytes);
        if (gathered.size() >= kStraightThrough && !flush()) return false;
    }
    return flush();
}

bool write_release(const Writer& write, std::uint64_t id) {
    std::string message;
    append(message, Kind::release);
    append(message, id);
    return write(message);
}

bool StreamReader::read(char* into, std::size_t size) {
    while (size > 0) {
        if (m_at == m_buffer.size()) {
            if (size >= kStraightThrough) {
                // Straight into place: big blocks are not copied twice.
                const std::ptrdiff_t n = m_read_some(into, size);
                if (n <= 0) return false;
                into += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            m_buffer.resize(kStraightThrough);
            const std::ptrdiff_t n = m_read_some(m_buffer.data(), m_buffer.size());
            if (n <= 0) return false;
            m_buffer.resize(static_cast<std::size_t>(n));
            m_at = 0;
        }
        const std::size_t n = std::min(size, m_buffer.size() - m_at);
        std::memcpy(into, m_buffer.data() + m_at, n);
        m_at += n;
        into += n;
        size -= n;
    }
    return true;
}

bool KeptContents::read_message(const Reader& read) {
    Kind kind{};
    std::uint64_t id = 0;
    if (!get(read, kind) || !get(read, id)) return false;
    if (kind == Kind::release) {
        m_kept.erase(id);
        return true;
    }
    if (kind != Kind::keep) return false;
    std::uint32_t count = 0;
    if (!get(read, count) || count > kMaxFormats) return false;
    std::vector<KeptFormat> formats;
    for (std::uint32_t i = 0; i < count; ++i) {
        KeptFormat& format = formats.emplace_back();
        std::uint8_t unit = 0;
        std::uint64_t size = 0;
        if (!get_text(read, format.name, kMaxNameBytes) || !get_text(read, format.type, kMaxNameBytes) ||
            !get(read, unit) || !get(read, size) || size > kMaxFormatBytes)
            return false;
        if (unit != 8 && unit != 16 && unit != 32) return false;
        format.unit = unit;
        format.bytes.resize(size);
        if (size > 0 && !read(format.bytes.data(), size)) return false;
    }
    m_kept[id] = std::move(formats);
    return true;
}

std::optional<std::vector<KeptFormat>> KeptContents::to_put_back() const {
    if (m_kept.empty()) return std::nullopt;
    return m_kept.begin()->second;
}

}  // namespace vorlane::keeper
