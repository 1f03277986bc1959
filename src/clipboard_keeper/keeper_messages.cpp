#include "clipboard_keeper/keeper_messages.h"

#include <cstring>

namespace vorlane::keeper {

namespace {

enum class Kind : std::uint8_t { keep = 1, release = 2 };

template <typename T>
bool put(const Writer& write, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    return write(std::string_view(bytes, sizeof(T)));
}

template <typename T>
bool get(const Reader& read, T& value) {
    char bytes[sizeof(T)];
    if (!read(bytes, sizeof(T))) return false;
    std::memcpy(&value, bytes, sizeof(T));
    return true;
}

bool put_text(const Writer& write, std::string_view text) {
    return put(write, static_cast<std::uint32_t>(text.size())) && write(text);
}

bool get_text(const Reader& read, std::string& text, std::size_t limit) {
    std::uint32_t size = 0;
    if (!get(read, size) || size > limit) return false;
    text.resize(size);
    return size == 0 || read(text.data(), size);
}

}  // namespace

bool write_keep(const Writer& write, std::uint64_t id, std::span<const KeptFormatView> formats) {
    if (!put(write, Kind::keep) || !put(write, id) || !put(write, static_cast<std::uint32_t>(formats.size())))
        return false;
    for (const auto& format : formats) {
        if (!put_text(write, format.name) || !put_text(write, format.type) ||
            !put(write, static_cast<std::uint8_t>(format.unit)) ||
            !put(write, static_cast<std::uint64_t>(format.bytes.size())))
            return false;
        if (!format.bytes.empty() && !write(format.bytes)) return false;
    }
    return true;
}

bool write_release(const Writer& write, std::uint64_t id) {
    return put(write, Kind::release) && put(write, id);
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
