#include "capture/clipboard_capture.h"

#include <algorithm>
#include <system_error>

#include "capture/filter.h"

namespace vorlane {

namespace {

// Whether the user pressed a key or button after our strokes. The clipboard
// change may be seen before the hooks have passed on the press that led to
// it (on X the recorded input and the selection change come over different
// connections), so a change without such a press waits for them a moment.
bool user_pressed_after(const ClipboardDevices& devices, std::uint64_t presses_mark) {
    if (!devices.presses) return false;
    const auto decide_at = devices.clock.now() + kPressCatchUp;
    while (!devices.presses->user_pressed_after_strokes_since(presses_mark)) {
        if (devices.clock.now() >= decide_at) return false;
        devices.clock.sleep_for(kCopyPollInterval);
    }
    return true;
}

// Once the copy was given up: an application that copies late would leave the
// selection on the user's clipboard, so keep watching a little longer and put
// the saved content back if the clipboard changes after all. A change that
// follows the user's own press after our copy chord may be their own copy
// (they selected and copied something meanwhile); undoing it would lose what
// they just meant to keep, so it stays.
void restore_after_late_copy(const ClipboardDevices& devices, const SavedClipboard& saved,
                             std::uint32_t before, Clock::TimePoint start, std::uint64_t presses_mark) {
    const auto until = start + kCopyTimeout + kLateCopyGrace;
    while (devices.clock.now() < until) {
        devices.clock.sleep_for(kCopyPollInterval);
        if (devices.clipboard.sequence_number() != before) {
            if (user_pressed_after(devices, presses_mark)) return;
            restore_clipboard(devices.clipboard, devices.clock, saved);
            return;
        }
    }
}

void send_copy_command(const ClipboardDevices& devices) {
    switch (devices.copy) {
        case CopyCommand::ctrl_c:
            send_ctrl_chord(devices.keys, Key::C);
            return;
        case CopyCommand::ctrl_shift_c:
            devices.keys.send({{Key::Control, false},
                               {Key::Shift, false},
                               {Key::C, false},
                               {Key::C, true},
                               {Key::Shift, true},
                               {Key::Control, true}});
            return;
        case CopyCommand::highlighted_text:
            (void)devices.clipboard.copy_highlighted_text();  // nothing highlighted: the wait gives up
            return;
    }
}

}  // namespace

CopyCommand copy_command_for(const ApplicationNames* names, std::string_view process_name) {
    if (names == nullptr) return CopyCommand::ctrl_c;
    auto listed = [&](const std::vector<std::string_view>& list) {
        return std::find(list.begin(), list.end(), process_name) != list.end();
    };
    if (listed(names->highlight_only_terminals)) return CopyCommand::highlighted_text;
    if (listed(names->ctrl_shift_copy_terminals)) return CopyCommand::ctrl_shift_c;
    return CopyCommand::ctrl_c;
}

std::unique_ptr<ClipboardSession> open_clipboard_with_retries(Clipboard& clipboard, Clock& clock) {
    for (int attempt = 0; attempt < kClipboardOpenAttempts; ++attempt) {
        if (auto session = clipboard.open()) return session;
        clock.sleep_for(kClipboardRetryDelay);
    }
    return nullptr;
}

bool is_unsaved_format(std::string_view format) {
    // Not plain memory (handles of graphics objects) or drawn by their owner.
    static constexpr std::string_view kHandles[] = {
        "CF_BITMAP",  "CF_METAFILEPICT", "CF_PALETTE",         "CF_ENHMETAFILE",    "CF_OWNERDISPLAY",
        "CF_DSPTEXT", "CF_DSPBITMAP",    "CF_DSPMETAFILEPICT", "CF_DSPENHMETAFILE",
    };
    for (auto name : kHandles)
        if (format == name) return true;
    // The private and GDI-object ranges, which have no names of their own.
    if (format.starts_with("CF_PRIVATE#") || format.starts_with("CF_GDIOBJ#")) return true;
    for (auto name : kExclusionFormatNames)
        if (format == name) return true;
    return false;
}

SavedClipboard save_clipboard(Clipboard& clipboard, Clock& clock, bool* complete) {
    SavedClipboard saved;
    if (complete) *complete = true;
    auto session = open_clipboard_with_retries(clipboard, clock);
    if (!session) return saved;
    for (auto& format : session->formats()) {
        if (is_unsaved_format(format)) continue;
        auto size = session->data_size(format);
        if (!size || *size < 1 || *size > kMaxSavedFormatBytes) continue;
        auto bytes = session->read(format);
        if (!bytes || bytes->empty()) continue;
        saved.push_back({format, std::move(*bytes)});
    }
    if (complete) *complete = session->complete();
    return saved;
}

void mark_clipboard_excluded(Clipboard&, ClipboardSession& session) {
    static const ClipboardBytes kZero(4, '\0');
    for (auto name : kExclusionFormatNames) (void)session.write(name, kZero);
}

void restore_clipboard(Clipboard& clipboard, Clock& clock, const SavedClipboard& saved) {
    auto session = open_clipboard_with_retries(clipboard, clock);
    if (!session) return;  // the clipboard keeps whatever it holds
    (void)session->empty();
    for (const auto& entry : saved)
        if (!entry.bytes.empty()) (void)session->write(entry.format, entry.bytes);
    mark_clipboard_excluded(clipboard, *session);
}

void send_ctrl_chord(KeySynthesizer& keys, Key key) {
    keys.send({
        {Key::Control, false},
        {key, false},
        {key, true},
        {Key::Control, true},
    });
}

ThreadLateCopyWatcher::~ThreadLateCopyWatcher() { wait(); }

void ThreadLateCopyWatcher::watch(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) m_thread.join();
    // Shared, so that the work is still there when no thread could take it.
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    try {
        m_thread = std::thread([shared] { (*shared)(); });
    } catch (const std::system_error&) {
        (*shared)();  // no thread to be had: watch before answering, as without a watcher
    }
}

void ThreadLateCopyWatcher::wait() {
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) m_thread.join();
}

std::optional<std::string> capture_with_clipboard(const ClipboardDevices& devices, bool paragraph,
                                                  TextMargins* margins) {
    // What a late copy of the previous capture would put back must not be
    // saved as the user's clipboard.
    if (devices.late_copies) devices.late_copies->wait();
    bool complete = true;
    const SavedClipboard saved = save_clipboard(devices.clipboard, devices.clock, &complete);
    // The copy would replace content we could not keep (an owner too slow
    // or silent to answer in time): the user's clipboard matters more.
    if (!complete) return std::nullopt;
    // From here until it is back, the user's content also waits outside this
    // process, so that it survives this process dying in between.
    auto kept = std::make_shared<KeptClipboard>(devices.clipboard, saved);
    if (auto session = devices.clipboard.open())  // one attempt; a failure is ignored
        mark_clipboard_excluded(devices.clipboard, *session);
    const std::uint32_t before = devices.clipboard.sequence_number();
    const std::uint64_t presses_mark = devices.presses ? devices.presses->mark() : 0;
    send_copy_command(devices);

    const auto start = devices.clock.now();
    while (true) {
        if (devices.clock.now() - start >= kCopyTimeout) {
            auto watch = [devices, saved, before, start, presses_mark, kept] {
                restore_after_late_copy(devices, saved, before, start, presses_mark);
                kept->release();
            };
            if (devices.late_copies)
                devices.late_copies->watch(std::move(watch));
            else
                watch();
            return std::nullopt;
        }
        if (devices.clipboard.sequence_number() != before) {
            std::optional<std::string> result;
            if (auto text = devices.clipboard.read_text())
                result = filter_selection_text(*text, paragraph, margins);
            restore_clipboard(devices.clipboard, devices.clock, saved);
            kept->release();
            return result;
        }
        devices.clock.sleep_for(kCopyPollInterval);
    }
}

}  // namespace vorlane
