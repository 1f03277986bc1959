#include "platform/win32/capture/clipboard_keeper_win32.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vorlane::win32 {

namespace {

std::filesystem::path beside_executable(const wchar_t* file_name) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return file_name;
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path() / file_name;
}

}  // namespace

KeeperLink& program_keeper() {
    // Lives as long as the process, whose end is what closes the link.
    static auto* link = new KeeperLink(beside_executable(L"vorlane-clipboard-keeper.exe"));
    return *link;
}

bool KeeperLink::start_locked() {
    if (m_write) return true;
    if (m_missing) return false;
    if (GetFileAttributesW(m_program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        m_missing = true;
        return false;
    }
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    Handle read_end, write_end;
    // A buffer the size of a typical clipboard, so that handing it over
    // rarely waits for the keeper to read.
    if (!CreatePipe(read_end.out(), write_end.out(), &sa, 1 << 20)) return false;
    SetHandleInformation(write_end.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = read_end.get();
    // Only the read end is inherited, where the system lets us say so.
    HANDLE inherited = read_end.get();
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> buffer(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
    bool listed = InitializeProcThreadAttributeList(list, 1, 0, &size) != 0;
    const bool initialized = listed;
    listed = listed && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                                 sizeof inherited, nullptr, nullptr);
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    if (listed) {
        si.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    std::wstring command = L"\"" + m_program.wstring() + L"\"";
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(m_program.c_str(), command.data(), nullptr, nullptr, TRUE, flags,
                                        nullptr, nullptr, &si.StartupInfo, &pi);
    if (initialized) DeleteProcThreadAttributeList(list);
    if (!started) return false;
    CloseHandle(pi.hThread);
    m_process.reset(pi.hProcess);
    m_write = std::move(write_end);
    return true;
}

void KeeperLink::drop_locked() {
    // Ended first, so that closing our end is not taken for our death: it
    // would put back content we still restore ourselves.
    if (m_process) {
        TerminateProcess(m_process.get(), 1);
        WaitForSingleObject(m_process.get(), 2000);
    }
    m_process.reset();
    m_write.reset();
}

bool KeeperLink::send_locked(const std::function<bool(const keeper::Writer&)>& message) {
    const keeper::Writer write = [this](std::string_view piece) {
        while (!piece.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1 << 20));
            DWORD written = 0;
            if (!WriteFile(m_write.get(), piece.data(), chunk, &written, nullptr) || written == 0)
                return false;
            piece.remove_prefix(written);
        }
        return true;
    };
    if (message(write)) return true;
    drop_locked();
    return false;
}

std::uint64_t KeeperLink::keep(std::span<const keeper::KeptFormatView> formats) {
    std::lock_guard lock(m_mutex);
    // A keeper that has gone is started again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!start_locked()) return 0;
        const std::uint64_t id = m_next_id++;
        if (send_locked([&](const keeper::Writer& write) { return keeper::write_keep(write, id, formats); }))
            return id;
    }
    return 0;
}

void KeeperLink::release(std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    if (!m_write || id == 0) return;
    (void)send_locked([&](const keeper::Writer& write) { return keeper::write_release(write, id); });
}

void KeeperLink::close() {
    std::lock_guard lock(m_mutex);
    m_write.reset();
    m_process.reset();
}

}  // namespace vorlane::win32
