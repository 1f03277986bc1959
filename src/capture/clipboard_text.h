#pragma once

// Unicode text as the clipboard holds it: UTF-16LE with a terminating NUL
// under format 13.

#include <string>
#include <string_view>

#include "platform/clipboard.h"

namespace vorlane {

// UTF-16LE bytes of the text with a terminating NUL.
ClipboardBytes unicode_text_block(std::string_view utf8);

// The text of a Unicode text block up to its first NUL (or its end); an odd
// trailing byte is ignored, ill-formed UTF-16 becomes U+FFFD.
std::string text_from_unicode_block(std::string_view bytes);

}  // namespace vorlane
