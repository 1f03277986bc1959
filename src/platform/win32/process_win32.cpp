#include <cstdlib>
#include "platform/process.h"

#include <algorithm>
#include <vector>

#include "core/format.h"
#include "platform/win32/win32_include.h"

namespace vorlane {
namespace {

using win32::Handle;

// Quotes one argument by the rules CommandLineToArgvW and the C runtime use.
void append_quoted(std::wstring& cmd, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        cmd += arg;
        return;
    }
    cmd += L'"';
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            cmd.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            cmd.append(backslashes * 2 + 1, L'\\');
            cmd += L'"';
        } else {
            cmd.append(backslashes, L'\\');
            cmd += *it;
        }
    }
    cmd += L'"';
}

std::wstring command_line(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::wstring cmd;
    append_quoted(cmd, program.wstring());
    for (const auto& a : args) {
        cmd += L' ';
        append_quoted(cmd, win32::widen(a));
    }
    return cmd;
}

Handle open_null(bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

// Restricts inheritance to exactly `handles`, so a child never picks up
// another thread's pipe ends (which would keep that pipe open forever).
class InheritList {
public:
    explicit InheritList(std::vector<HANDLE> handles) : m_handles(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_buffer.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        m_initialized = true;
        if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                      m_handles.size() * sizeof(HANDLE), nullptr, nullptr))
            m_list = list;
    }
    ~InheritList() {
        if (m_initialized)
            DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data()));
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return m_list; }

private:
    std::vector<HANDLE> m_handles;
    std::vector<unsigned char> m_buffer;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
    bool m_initialized = false;
};

}  // namespace

Result<long> spawn_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const SpawnOptions& options) {
    std::wstring cmd = command_line(program, args);
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    Handle in, out, err;
    std::vector<HANDLE> inherited;
    if (options.null_stdio) {
        in = open_null(false);
        out = open_null(true);
        err = open_null(true);
        si.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = in.get();
        si.StartupInfo.hStdOutput = out.get();
        si.StartupInfo.hStdError = err.get();
        inherited = {in.get(), out.get(), err.get()};
    }
    InheritList inherit_list(inherited);
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    // A hidden console (CREATE_NO_WINDOW) keeps console grandchildren from
    // opening windows of their own; DETACHED_PROCESS gives none at all.
    if (options.no_window)
        flags |= CREATE_NO_WINDOW;
    else if (options.detached)
        flags |= DETACHED_PROCESS;
    if (options.detached) flags |= CREATE_NEW_PROCESS_GROUP;
    BOOL inherit = FALSE;
    if (!inherited.empty() && inherit_list.list()) {
        si.lpAttributeList = inherit_list.list();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
        inherit = TRUE;
    }
    std::wstring cwd = options.working_dir ? options.working_dir->wstring() : std::wstring();
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.wstring().c_str(), cmd.data(), nullptr, nullptr, inherit, flags, nullptr,
                        cwd.empty() ? nullptr : cwd.c_str(), &si.StartupInfo, &pi))
        return make_error(win32::error_text(GetLastError()));
    Handle process(pi.hProcess), thread(pi.hThread);
    return static_cast<long>(pi.dwProcessId);
}

Result<ProcessOutput> run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  std::chrono::milliseconds timeout) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    Handle out_read, out_write, err_read, err_write;
    if (!CreatePipe(out_read.out(), out_write.out(), &sa, 0) ||
        !CreatePipe(err_read.out(), err_write.out(), &sa, 0))
        return make_error(win32::error_text(GetLastError()));
    SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
    Handle in = open_null(false);

    std::wstring cmd = command_line(program, args);
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = in.get();
    si.StartupInfo.hStdOutput = out_write.get();
    si.StartupInfo.hStdError = err_write.get();
    InheritList inherit_list({in.get(), out_write.get(), err_write.get()});
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    if (inherit_list.list()) {
        si.lpAttributeList = inherit_list.list();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.wstring().c_str(), cmd.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        nullptr, &si.StartupInfo, &pi))
        return make_error(win32::error_text(GetLastError()));
    Handle process(pi.hProcess), thread(pi.hThread);
    out_write.reset();
    err_write.reset();

    // Polled rather than read to end of file: a grandchild that inherited the
    // pipes could keep them open long after the child itself has ended.
    ProcessOutput result;
    auto drain = [](HANDLE pipe, std::string& sink) {
        DWORD available = 0;
        while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buf[4096];
            DWORD got = 0;
            if (!ReadFile(pipe, buf, std::min<DWORD>(available, sizeof buf), &got, nullptr) || got == 0)
                break;
            sink.append(buf, got);
        }
    };
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool finished = false;
    while (true) {
        drain(out_read.get(), result.stdout_text);
        drain(err_read.get(), result.stderr_text);
        if (finished) break;
        if (WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0) {
            finished = true;  // one more pass collects what it wrote last
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), 5000);
            return make_error("the program did not finish in time");
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    result.exit_code = static_cast<int>(code);
    return result;
}

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return std::nullopt;
    DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring path(n, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), n));
    std::wstring wname = win32::widen(name);
    bool has_ext = wname.find(L'.') != std::wstring::npos;
    const wchar_t* exts[] = {L"", L".exe", L".cmd", L".bat"};
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring dir = path.substr(start, end - start);
        if (!dir.empty()) {
            for (const wchar_t* ext : exts) {
                if (has_ext && *ext) continue;
                if (!has_ext && !*ext) continue;
                std::filesystem::path candidate = std::filesystem::path(dir) / (wname + ext);
                DWORD attrs = GetFileAttributesW(candidate.c_str());
                if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// What the process put on the clipboard stays there: its data are rendered at once.
void end_process_now(int status) { std::_Exit(status); }

void name_current_thread(const char* name) {
    // Looked up at run time: older systems lack it.
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    auto set = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (!set) return;
    std::wstring wide;
    for (const char* c = name; *c != '\0'; ++c)
        wide.push_back(static_cast<unsigned char>(*c));  // ASCII names
    (void)set(GetCurrentThread(), wide.c_str());
}

}  // namespace vorlane
