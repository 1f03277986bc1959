#pragma once

// Reading the selection by a simulated copy without losing the user's
// clipboard: save every format, press Ctrl+C, wait briefly for the clipboard
// to change, read the text and put the saved content back. Every write made
// here is marked so that clipboard monitors, the clipboard history and cloud
// synchronisation leave it alone.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "capture/filter.h"
#include "capture/press_order.h"
#include "platform/app_names.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace vorlane {

inline constexpr int kClipboardOpenAttempts = 5;
inline constexpr std::chrono::milliseconds kClipboardRetryDelay{8};
inline constexpr std::chrono::milliseconds kCopyPollInterval{8};
inline constexpr std::chrono::milliseconds kCopyTimeout{160};
// After giving up, how long a late copy is still watched for so that it does
// not overwrite the user's clipboard. A copy after the user's own key or
// button press in that time may be theirs and is left alone.
inline constexpr std::chrono::milliseconds kLateCopyGrace{300};
// How far the input hooks may run behind a clipboard change that a press of
// the user's caused (seen on a machine under heavy load).
inline constexpr std::chrono::milliseconds kPressCatchUp{150};
// Counts the bytes as the owner served them.
inline constexpr std::size_t kMaxSavedFormatBytes = 32u * 1024u * 1024u;

inline constexpr std::array<std::string_view, 3> kExclusionFormatNames = {
    "ExcludeClipboardContentFromMonitorProcessing",
    "CanIncludeInClipboardHistory",
    "CanUploadToCloudClipboard",
};

using SavedClipboardEntry = ClipboardEntry;

// The clipboard's formats in enumeration order.
using SavedClipboard = std::vector<SavedClipboardEntry>;

// Saved content held outside this process (Clipboard::keep_outside) from
// construction until release(), so that it is put back even if the process
// dies while the clipboard holds something else.
class KeptClipboard {
public:
    KeptClipboard(Clipboard& clipboard, const SavedClipboard& saved)
        : m_clipboard(clipboard), m_id(clipboard.keep_outside(saved)) {}
    ~KeptClipboard() { release(); }
    KeptClipboard(const KeptClipboard&) = delete;
    KeptClipboard& operator=(const KeptClipboard&) = delete;
    // The content is back (or deliberately not): the keeper forgets it.
    void release() {
        if (m_id != 0) m_clipboard.release_kept(std::exchange(m_id, 0));
    }

private:
    Clipboard& m_clipboard;
    std::uint64_t m_id;
};

// Runs the watch for a late copy after a capture has given up, so the
// capture can answer at once. The next capture waits until it has ended
// (both drive the clipboard). Without one the watch runs before the answer.
class LateCopyWatcher {
public:
    virtual ~LateCopyWatcher() = default;
    virtual void watch(std::function<void()> work) = 0;
    // Returns once the last watch has ended.
    virtual void wait() = 0;
};

// One watch at a time on a thread of its own.
class ThreadLateCopyWatcher final : public LateCopyWatcher {
public:
    ~ThreadLateCopyWatcher() override;
    void watch(std::function<void()> work) override;
    void wait() override;

private:
    std::mutex m_mutex;
    std::thread m_thread;
};

// How the foreground application is asked for a copy of its selection.
enum class CopyCommand {
    ctrl_c,
    // Terminals read Ctrl+C as an interrupt of the program running in them.
    ctrl_shift_c,      // a terminal whose copy key is Ctrl+Shift+C
    highlighted_text,  // a terminal without one: its highlighted text is copied for it
};

// The copy command for a process name (lower case) by the platform's lists;
// Ctrl+C without them.
CopyCommand copy_command_for(const ApplicationNames* names, std::string_view process_name);

struct ClipboardDevices {
    Clipboard& clipboard;
    KeySynthesizer& keys;
    Clock& clock;
    CopyCommand copy = CopyCommand::ctrl_c;
    LateCopyWatcher* late_copies = nullptr;
    // The user's presses against our strokes (nullptr: not known, and every
    // late copy is undone).
    const PressOrder* presses = nullptr;
};

// Up to five attempts, 8 ms apart; nullptr after the fifth failure.
std::unique_ptr<ClipboardSession> open_clipboard_with_retries(Clipboard& clipboard, Clock& clock);

// Windows' graphics handles, owner-display formats, private and GDI-object
// ranges (named as its adapter names them) and our own exclusion formats are
// never saved.
bool is_unsaved_format(std::string_view format);

// Empty when the clipboard cannot be opened or holds nothing that can be saved.
// `complete`, when given, is false when the owner did not answer for all of
// its content in time (what was saved is then not all there is).
SavedClipboard save_clipboard(Clipboard& clipboard, Clock& clock, bool* complete = nullptr);
// Silent when the clipboard cannot be opened.
void restore_clipboard(Clipboard& clipboard, Clock& clock, const SavedClipboard& saved);
// Writes the three exclusion formats (4 zero bytes each) into an open clipboard.
void mark_clipboard_excluded(Clipboard& clipboard, ClipboardSession& session);
// Ctrl+key as one batch: Ctrl down, key down, key up, Ctrl up.
void send_ctrl_chord(KeySynthesizer& keys, Key key);

// The simulated-copy capture: the filtered text, or nullopt. A clipboard that
// cannot be saved whole in time is left alone (no copy is pressed).
std::optional<std::string> capture_with_clipboard(const ClipboardDevices& devices, bool paragraph,
                                                  TextMargins* margins = nullptr);

}  // namespace vorlane
