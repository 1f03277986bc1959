#pragma once

// What the program tells its clipboard keeper, a small process of its own
// that outlives it: "keep" hands over a copy of the user's content while a
// capture or swap has it off the clipboard, "release" says it is back. When
// the program's end of the stream closes with content still kept (it was
// killed or crashed), the keeper puts the oldest such content back. Both ends
// run on the same machine, so numbers travel in its own byte order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::keeper {

// One format as it is to be put back.
struct KeptFormat {
    std::string name;
    std::string type;  // X: the property type it is served with (Windows: empty)
    int unit = 8;      // X: the item size, 8, 16 or 32
    std::string bytes;
    bool operator==(const KeptFormat&) const = default;
};

// The same, borrowed, for sending.
struct KeptFormatView {
    std::string_view name;
    std::string_view type;
    int unit = 8;
    std::string_view bytes;
};

// Bounds the keeper holds the program to; a message past them ends the
// stream as if it had broken there.
inline constexpr std::size_t kMaxNameBytes = 64 * 1024;
inline constexpr std::size_t kMaxFormatBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t kMaxFormats = 1u << 20;

// Writes whole pieces in order; false when the stream is gone.
using Writer = std::function<bool(std::string_view piece)>;
// Fills the whole buffer; false at the end of the stream or on an error.
using Reader = std::function<bool(char* into, std::size_t size)>;

// Small fields are gathered so that a message costs a few writes, not several
// per format; large blocks of bytes go straight through.
bool write_keep(const Writer& write, std::uint64_t id, std::span<const KeptFormatView> formats);
bool write_release(const Writer& write, std::uint64_t id);

// Reads a stream in large pieces for KeptContents. `read_some` puts up to
// `size` bytes into `into` and answers how many (0 at the end of the stream,
// less on an error).
class StreamReader {
public:
    using ReadSome = std::function<std::ptrdiff_t(char* into, std::size_t size)>;
    explicit StreamReader(ReadSome read_some) : m_read_some(std::move(read_some)) {}
    bool read(char* into, std::size_t size);
    Reader reader() {
        return [this](char* into, std::size_t size) { return read(into, size); };
    }

private:
    ReadSome m_read_some;
    std::string m_buffer;
    std::size_t m_at = 0;
};

// The keeper's side: what is kept, by id.
class KeptContents {
public:
    // Reads one message; false once the stream has ended (or broke off, or
    // went past the bounds). A message cut off by the end counts for nothing:
    // the program had not finished handing it over, so it had not touched the
    // clipboard for it yet.
    bool read_message(const Reader& read);
    // The content to put back when the stream has ended: the oldest still
    // kept, which is what the clipboard held before any of the program's
    // captures and swaps then under way.
    std::optional<std::vector<KeptFormat>> to_put_back() const;

private:
    std::map<std::uint64_t, std::vector<KeptFormat>> m_kept;
};

}  // namespace vorlane::keeper
