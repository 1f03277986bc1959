#pragma once

// The system clipboard as a set of formats, each a block of bytes.
// Windows: OpenClipboard / EnumClipboardFormats / GetClipboardData with
// GlobalAlloc blocks, RegisterClipboardFormatW, GetClipboardSequenceNumber.
// Linux: the CLIPBOARD selection; its targets are the formats (mapped to ids
// with the Windows numbering for the standard ones), XFixes notifications
// count the sequence, restoring means owning the selection and serving the
// written targets.
//
// Format ids follow the Windows numbering on every platform: 13 is Unicode
// text (UTF-16LE with a terminating NUL), registered names get ids >= 0xC000.
//
// Changes after first commit are additive only; they are listed here.
// - copy_highlighted_text (for terminals without a copy key).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vorlane {

inline constexpr std::uint32_t kClipboardUnicodeText = 13;  // CF_UNICODETEXT

using ClipboardBytes = std::string;  // raw bytes, not text

// An open clipboard. Owning one means the clipboard is open; destroying it
// closes the clipboard (CloseClipboard), so it closes on every path.
class ClipboardSession {
public:
    virtual ~ClipboardSession() = default;
    // Every format currently offered, in the clipboard's enumeration order.
    virtual std::vector<std::uint32_t> formats() = 0;
    // Size in bytes of a format's block (GlobalSize); nullopt when the format
    // has no data handle.
    virtual std::optional<std::size_t> data_size(std::uint32_t format) = 0;
    // A copy of the format's block; nullopt when it cannot be read (no
    // handle, the block cannot be locked).
    virtual std::optional<ClipboardBytes> read(std::uint32_t format) = 0;
    // EmptyClipboard: drop every format and take ownership.
    virtual bool empty() = 0;
    // Puts `bytes` under `format` (a movable block handed to SetClipboardData).
    // False when the block cannot be allocated or the clipboard refuses it.
    virtual bool write(std::uint32_t format, const ClipboardBytes& bytes) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // One attempt to open the clipboard with no owner window; nullptr when
    // another program holds it. Retrying is the caller's business.
    virtual std::unique_ptr<ClipboardSession> open() = 0;
    // RegisterClipboardFormatW: the same name gives the same id every time;
    // 0 on failure.
    virtual std::uint32_t register_format(std::string_view name) = 0;
    // GetClipboardSequenceNumber: changes whenever the content changes.
    virtual std::uint32_t sequence_number() = 0;

    // The clipboard facility of the shell (no formats, no retries):
    // the current Unicode text up to its first NUL; nullopt when the
    // clipboard cannot be opened or holds no Unicode text.
    virtual std::optional<std::string> read_text() = 0;
    // Replaces the content by plain Unicode text; the error is the facility's
    // own text.
    virtual Status write_text(std::string_view text) = 0;

    // Puts the text the foreground application has highlighted on the
    // clipboard, as its own copy would (X: the PRIMARY selection's text);
    // false when there is none, or the platform keeps no such text (Windows).
    virtual bool copy_highlighted_text() { return false; }
};

// The platform's adapter (linux/ or win32/).
std::unique_ptr<Clipboard> make_system_clipboard();

}  // namespace vorlane
