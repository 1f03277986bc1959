#include "swapper/swap.h"

#include <algorithm>
#include <vector>

#include "capture/clipboard_capture.h"
#include "core/format.h"
#include "core/unicode.h"
#include "swapper/adapt.h"

namespace vorlane {

namespace {

// Caret steps over a text: a CR LF pair is one.
std::size_t caret_steps(std::string_view text) {
    std::size_t steps = unicode::count_code_points(text);
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
        --steps;
    return steps;
}

// Left over the pasted white space after the word, then Shift held across k
// Left presses: leaves the word's last k characters selected.
std::vector<KeyStroke> reselect_strokes(std::size_t k, std::size_t skip) {
    std::vector<KeyStroke> strokes;
    strokes.reserve(2 * (k + skip) + 2);
    for (std::size_t i = 0; i < skip; ++i) {
        strokes.push_back({Key::Left, false});
        strokes.push_back({Key::Left, true});
    }
    strokes.push_back({Key::Shift, false});
    for (std::size_t i = 0; i < k; ++i) {
        strokes.push_back({Key::Left, false});
        strokes.push_back({Key::Left, true});
    }
    strokes.push_back({Key::Shift, true});
    return strokes;
}

// The word goes on the clipboard for the user to paste; nothing is saved or
// restored.
Result<SwapResult> copy_word(const SwapDevices& devices, const std::string& final_word) {
    if (auto written = devices.clipboard.write_text(final_word); !written)
        return make_error(fill("Failed to copy word: {}", written.error()));
    return SwapResult{"copied", final_word};
}

}  // namespace

PageJson swap_result_json(const SwapResult& result) {
    PageJson out;
    out["action"] = result.action;
    out["final_word"] = result.final_word;
    return out;
}

SwapPlan plan_swap(WindowSystem& windows, std::int64_t target_hwnd, bool is_editable, bool keep_selected,
                   bool popover_pinned) {
    // Only an editable source takes a paste. A closed window (or a handle no
    // window has) is no target either: a paste would land in whatever
    // application has the focus. Both take the copy path, and the popover
    // stays as it does there.
    if (!is_editable || (target_hwnd != 0 && !windows.window_exists(target_hwnd))) target_hwnd = 0;
    return {target_hwnd, keep_selected, target_hwnd != 0 && !keep_selected && !popover_pinned, {}};
}

Result<SwapResult> swap_word(const SwapDevices& devices, const SwapPlan& plan, std::string_view old_word,
                             std::string_view replacement) {
    const std::int64_t target_hwnd = plan.target_hwnd;
    const bool keep_selected = plan.keep_selected;
    const std::string old_text(old_word);
    const std::string final_word = adapt_case(old_text, adapt_inflection(old_text, std::string(replacement)));

    if (target_hwnd == 0) return copy_word(devices, final_word);

    // What a late copy would put there before its watch undoes it is not the
    // user's clipboard.
    if (devices.late_copies) devices.late_copies->wait();
    const SavedClipboard saved = save_clipboard(devices.clipboard, devices.clock);
    // Until the restore, the user's content also waits outside this process:
    // a swap cut short by its death would otherwise leave them the word, or
    // nothing at all.
    KeptClipboard kept(devices.clipboard, saved);
    {
        auto session = open_clipboard_with_retries(devices.clipboard, devices.clock);
        if (!session) return make_error("Could not open clipboard");
        (void)session->empty();
        (void)session->write_text(plan.margins.leading + final_word + plan.margins.trailing);
        mark_clipboard_excluded(devices.clipboard, *session);
    }
    devices.windows.set_foreground_window(target_hwnd);
    devices.clock.sleep_for(kSwapFocusSettle);
    // The system may refuse the activation, or the window may close in the
    // meantime: Ctrl+V would then paste into another application. The word
    // stays on the clipboard instead, as the copy path leaves it.
    if (devices.windows.foreground_window() != target_hwnd) return copy_word(devices, final_word);
    const std::uint64_t fetched_before = devices.clipboard.fetches();
    send_ctrl_chord(devices.keys, Key::V);
    // The application fetches the word some time after the key, when it gets
    // to it; putting the user's content back before that would paste theirs.
    // Without a fetch the paste did not happen (or not yet): the word stays on
    // the clipboard for the user to paste, and the answer says so.
    if (!devices.clipboard.wait_for_fetch(fetched_before, kSwapFetchBound))
        return SwapResult{"copied", final_word};
    devices.clock.sleep_for(kSwapPasteSettle);
    if (keep_selected) {
        if (const std::size_t n = unicode::count_code_points(final_word); n >= 1) {
            devices.keys.send(
                reselect_strokes(std::min(n, kSwapMaxReselect), caret_steps(plan.margins.trailing)));
            devices.clock.sleep_for(kSwapSelectSettle);
        }
    }
    restore_clipboard(devices.clipboard, devices.clock, saved);
    kept.release();
    return SwapResult{"swapped", final_word};
}

}  // namespace vorlane
