#pragma once

// What the selection reader and owner exchange with other clients: a
// target's data as the owner serves it. The reader is in
// x11_selection_reader.h, the owner in x11_selection_owner.h.

#include <cstddef>
#include <string>

namespace vorlane::x11 {

struct SelectionData {
    std::string type;  // the property type the owner answered with
    int format = 8;    // 8, 16 or 32 (32-bit items packed as native 32-bit values)
    std::string bytes;
};

struct SelectionItem {
    std::string target;
    SelectionData data;
    // Text we put there to be pasted: serving it counts as a fetch.
    bool paste_text = false;
};

// Largest block a read or publish keeps (bigger data is dropped).
inline constexpr std::size_t kMaxSelectionBytes = 32u * 1024u * 1024u;

}  // namespace vorlane::x11
