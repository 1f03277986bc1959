#pragma once

// Puts a chosen word in place of the selected one in the application it came
// from: adapted to the old word's inflection and letter case, pasted through
// the clipboard (which is restored afterwards) when the source can take a
// paste, otherwise only copied.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "capture/clipboard_capture.h"
#include "core/result.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/window_system.h"
#include "shell/shell.h"

namespace vorlane {

inline constexpr std::chrono::milliseconds kSwapFocusSettle{25};
inline constexpr std::chrono::milliseconds kSwapPasteSettle{35};
inline constexpr std::chrono::milliseconds kSwapSelectSettle{20};
inline constexpr std::size_t kSwapMaxReselect = 80;
// How long a paste may take to fetch the word: a busy application answers its
// paste key late (1.5 s seen on a loaded machine); twice that is still a wait
// the user sits out, longer and they have moved on.
inline constexpr std::chrono::milliseconds kSwapFetchBound{3000};

struct SwapResult {
    std::string action;  // "swapped" or "copied"
    std::string final_word;
    bool operator==(const SwapResult&) const = default;
};

nlohmann::ordered_json swap_result_json(const SwapResult& result);

struct SwapDevices {
    Clipboard& clipboard;
    KeySynthesizer& keys;
    WindowSystem& windows;
    Clock& clock;
    // A capture's watch for a late copy, which the swap lets end first (both
    // drive the clipboard); nullptr when there is none.
    LateCopyWatcher* late_copies = nullptr;
};

// `popover` is the popover window when it exists (nullptr otherwise);
// `popover_pinned` the state's pin flag at the time of the call.
Result<SwapResult> swap_word(const SwapDevices& devices, ShellWindow* popover, bool popover_pinned,
                             std::int64_t target_hwnd, std::string_view old_word,
                             std::string_view replacement, bool is_editable, bool keep_selected = false);

}  // namespace vorlane
