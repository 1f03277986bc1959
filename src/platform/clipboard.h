#pragma once

// The system clipboard as a set of named formats, each holding its bytes
// exactly as the owner served them.
// Windows: OpenClipboard / EnumClipboardFormats / GetClipboardData with
// GlobalAlloc blocks; the standard formats are named after their CF_ ids
// ("CF_UNICODETEXT", "CF_DIB", ...), registered formats by their registered
// names, GetClipboardSequenceNumber counts the changes.
// Linux: the CLIPBOARD selection; its targets are the formats, XFixes
// notifications count the sequence, restoring means owning the selection and
// serving the written targets.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vorlane {

using ClipboardBytes = std::string;  // raw bytes, not text

// One format with its bytes, as saved from the clipboard.
struct ClipboardEntry {
    std::string format;  // the format's name
    ClipboardBytes bytes;
    bool operator==(const ClipboardEntry&) const = default;
};

// An open clipboard. Owning one means the clipboard is open; destroying it
// closes the clipboard, so it closes on every path.
class ClipboardSession {
public:
    virtual ~ClipboardSession() = default;
    // Every format currently offered, in the clipboard's enumeration order.
    virtual std::vector<std::string> formats() = 0;
    // Size in bytes of a format's data as served; nullopt when the format has
    // no data.
    virtual std::optional<std::size_t> data_size(std::string_view format) = 0;
    // A copy of the format's bytes; nullopt when they cannot be read.
    virtual std::optional<ClipboardBytes> read(std::string_view format) = 0;
    // Drops every format and takes ownership.
    virtual bool empty() = 0;
    // Puts `bytes` under `format`, exactly. False when the clipboard refuses it.
    virtual bool write(std::string_view format, const ClipboardBytes& bytes) = 0;
    // Puts UTF-8 text under the platform's text formats, encoded as each one
    // wants it.
    virtual bool write_text(std::string_view utf8) = 0;
    // False when the owner did not answer for every format within the
    // clipboard's time bound (a slow or silent owner), so what can be read is
    // not all it holds.
    virtual bool complete() { return true; }
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // One attempt to open the clipboard; nullptr when another program holds
    // it. Retrying is the caller's business.
    virtual std::unique_ptr<ClipboardSession> open() = 0;
    // Changes whenever the content changes.
    virtual std::uint32_t sequence_number() = 0;

    // The clipboard facility of the shell (no formats, no retries):
    // the current text up to its first NUL; nullopt when the clipboard cannot
    // be opened or holds no text.
    virtual std::optional<std::string> read_text() = 0;
    // Replaces the content by plain text; the error is the facility's own text.
    virtual Status write_text(std::string_view text) = 0;

    // Puts the text the foreground application has highlighted on the
    // clipboard, as its own copy would (X: the PRIMARY selection's text);
    // false when there is none, or the platform keeps no such text (Windows).
    virtual bool copy_highlighted_text() { return false; }
    // The text the user has highlighted right now, read without touching the
    // clipboard (X: PRIMARY, when no pointer press came after it was set);
    // nullopt when nothing is highlighted or the platform keeps no such text.
    virtual std::optional<std::string> highlighted_text() { return std::nullopt; }

    // How many times another program has fetched text that this program put
    // on the clipboard with ClipboardSession::write_text (a paste fetches it).
    virtual std::uint64_t fetches() = 0;
    // Blocks the calling thread until fetches() exceeds `seen` or `bound`
    // has passed; true when a fetch came. Needs no event loop of the caller.
    virtual bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) = 0;

    // While a capture or swap has the user's content off the clipboard, a
    // small process of its own keeps a copy of `saved`: should this process
    // end before release_kept (killed, crashed), it puts that content back as
    // restoring would (on X it then serves it until another program takes the
    // clipboard, handing it to a clipboard manager where one runs). Answers 0
    // when there is no such keeper; the content is then only here.
    virtual std::uint64_t keep_outside(std::span<const ClipboardEntry> saved) {
        (void)saved;
        return 0;
    }
    virtual void release_kept(std::uint64_t id) { (void)id; }
};

// The platform's adapter (linux/ or win32/).
std::unique_ptr<Clipboard> make_system_clipboard();

}  // namespace vorlane
