#pragma once

// Whether the notification area holds our icon, over Shell_NotifyIconW. At
// login Explorer may answer NIM_ADD late: the call then fails on its time-out
// although the icon went in, so a failed add is not proof that there is none.

#include "platform/win32/win32_include.h"

#include <shellapi.h>

#include <functional>
#include <string>

namespace vorlane::win32 {

class TrayIconSlot {
public:
    // Shell_NotifyIconW, or a test's stand-in.
    using Notify = std::function<bool(DWORD message, NOTIFYICONDATAW& data)>;
    explicit TrayIconSlot(Notify notify = {});

    // NIM_ADD; when that fails, NIM_MODIFY takes over an icon that went in
    // after all. True when the icon is known to be there.
    bool add(NOTIFYICONDATAW data);
    // NIM_DELETE whenever an add may have gone in, so no icon outlives us.
    void remove(NOTIFYICONDATAW data);
    // Explorer restarted: its notification area holds nothing of ours.
    void forget();
    bool added() const { return m_added; }

private:
    Notify m_notify;
    bool m_added = false;
    bool m_maybe_added = false;
};

// The tooltip as it fits a buffer of `units` UTF-16 units with its NUL: cut
// before a character that does not fit, never between a surrogate pair.
std::wstring tray_tip(const std::wstring& text, std::size_t units);

}  // namespace vorlane::win32
