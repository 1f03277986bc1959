#pragma once

// Owning the CLIPBOARD selection: publishing takes it and serves the given
// targets (TARGETS, MULTIPLE, TIMESTAMP and INCR for large data) from a thread
// until another client takes it. The sequence counts owner changes seen
// through XFixes; our own publishes are counted before publish() returns.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/linux/x11/x11_selection.h"

namespace vorlane::x11 {

class SelectionOwner {
public:
    // The process-wide owner (its thread starts on first use); null without a display.
    static SelectionOwner* instance();

    // Takes the CLIPBOARD selection with `items` (in this order). Blocks until
    // the selection is ours; false when the server refused it. Content we
    // published a moment ago that nobody has fetched yet may be awaited by a
    // paste, so it is kept a little longer first, unless `replace_unfetched`
    // (a capture's copy: what it replaces is the user's content, which the
    // capture saved and puts back itself).
    bool publish(std::vector<SelectionItem> items, bool replace_unfetched = false);
    std::uint32_t sequence() const { return m_sequence.load(); }
    // How often another client has fetched paste text we serve (the
    // SelectionRequest of a paste), and a wait for the next one that blocks
    // only the caller: the requests are answered on the owner's thread.
    std::uint64_t fetches() const;
    bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound);
    // Whether what PRIMARY holds is still highlighted: it was set after the
    // last pointer press anywhere (a click clears a terminal's highlight but
    // leaves it owning PRIMARY with the old text). Without XInput2 to see the
    // presses, whether PRIMARY has an owner at all.
    bool primary_is_fresh() const;
    // Asks the desktop's clipboard manager to keep what we own (bounded);
    // runs by itself when the process exits. True when the manager answered
    // that it keeps it.
    bool hand_over();

    struct Impl;

private:
    SelectionOwner() = default;
    std::atomic<std::uint32_t> m_sequence{1};
    Impl* m_impl = nullptr;
};

}  // namespace vorlane::x11
