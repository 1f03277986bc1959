#pragma once

// Puts a chosen word in place of the selected one in the application it came
// from: adapted to the old word's inflection and letter case, pasted through
// the clipboard (which is restored afterwards) when the source can take a
// paste, otherwise only copied.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"

#include "capture/clipboard_capture.h"
#include "core/result.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/window_system.h"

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

PageJson swap_result_json(const SwapResult& result);

struct SwapDevices {
    Clipboard& clipboard;
    KeySynthesizer& keys;
    WindowSystem& windows;
    Clock& clock;
    // A capture's watch for a late copy, which the swap lets end first (both
    // drive the clipboard); nullptr when there is none.
    LateCopyWatcher* late_copies = nullptr;
};

// Where a swap's word goes, decided before anything is touched.
struct SwapPlan {
    std::int64_t target_hwnd = 0;  // the window pasted into; 0: the word is only copied
    bool keep_selected = false;
    // The caller hides the popover before swap_word, so it is gone before the
    // target is brought to the front and pasted into.
    bool hide_popover = false;
    // The white space the selection held around the old word, pasted back
    // around the new one (the answer names the word alone).
    TextMargins margins;
};

// `popover_pinned` is the state's pin flag at the time of the call.
SwapPlan plan_swap(WindowSystem& windows, std::int64_t target_hwnd, bool is_editable, bool keep_selected,
                   bool popover_pinned);

Result<SwapResult> swap_word(const SwapDevices& devices, const SwapPlan& plan, std::string_view old_word,
                             std::string_view replacement);

}  // namespace vorlane
