#include "shell/win32/tray_icon.h"

namespace vorlane::win32 {

TrayIconSlot::TrayIconSlot(Notify notify) : m_notify(std::move(notify)) {
    if (!m_notify)
        m_notify = [](DWORD message, NOTIFYICONDATAW& data) {
            return Shell_NotifyIconW(message, &data) != FALSE;
        };
}

bool TrayIconSlot::add(NOTIFYICONDATAW data) {
    if (m_added) return true;
    if (m_notify(NIM_ADD, data)) {
        m_added = true;
        return true;
    }
    m_maybe_added = true;
    m_added = m_notify(NIM_MODIFY, data);
    return m_added;
}

void TrayIconSlot::remove(NOTIFYICONDATAW data) {
    if (!m_added && !m_maybe_added) return;
    m_notify(NIM_DELETE, data);
    m_added = false;
    m_maybe_added = false;
}

void TrayIconSlot::forget() {
    m_added = false;
    m_maybe_added = false;
}

std::wstring tray_tip(const std::wstring& text, std::size_t units) {
    if (units == 0) return {};
    std::size_t length = std::min(text.size(), units - 1);
    // A high surrogate whose partner was cut off goes too.
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return text.substr(0, length);
}

}  // namespace vorlane::win32
