#include "platform/process.h"

#include <thread>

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
    return Handle(CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                              OPEN_EXISTING, 0, nullptr));
}

}  // namespace

Result<long> spawn_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const SpawnOptions& options) {
    std::wstring cmd = command_line(program, args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    Handle in, out, err;
    BOOL inherit = FALSE;
    if (options.null_stdio) {
        in = open_null(false);
        out = open_null(true);
        err = open_null(true);
        si.dwFlags |= STARTF_USESTDHANDLES;
        si.hStdInput = in.get();
        si.hStdOutput = out.get();
        si.hStdError = err.get();
        inherit = TRUE;
    }
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (options.detached)
        flags |= DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
    else if (options.no_window)
        flags |= CREATE_NO_WINDOW;
    std::wstring cwd = options.working_dir ? options.working_dir->wstring() : std::wstring();
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.wstring().c_str(), cmd.data(), nullptr, nullptr, inherit, flags, nullptr,
                        cwd.empty() ? nullptr : cwd.c_str(), &si, &pi))
        return make_error(fill("Failed to start {}: {}", program.string(), win32::error_text(GetLastError())));
    Handle process(pi.hProcess), thread(pi.hThread);
    return static_cast<long>(pi.dwProcessId);
}

Result<ProcessOutput> run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  std::chrono::milliseconds timeout) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    Handle out_read, out_write, err_read, err_write;
    if (!CreatePipe(out_read.out(), out_write.out(), &sa, 0) || !CreatePipe(err_read.out(), err_write.out(), &sa, 0))
        return make_error(fill("Failed to start {}: {}", program.string(), win32::error_text(GetLastError())));
    SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
    Handle in = open_null(false);

    std::wstring cmd = command_line(program, args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in.get();
    si.hStdOutput = out_write.get();
    si.hStdError = err_write.get();
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.wstring().c_str(), cmd.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi))
        return make_error(fill("Failed to start {}: {}", program.string(), win32::error_text(GetLastError())));
    Handle process(pi.hProcess), thread(pi.hThread);
    out_write.reset();
    err_write.reset();

    ProcessOutput result;
    auto drain = [](HANDLE h, std::string& sink) {
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) sink.append(buf, got);
    };
    std::thread out_reader(drain, out_read.get(), std::ref(result.stdout_text));
    std::thread err_reader(drain, err_read.get(), std::ref(result.stderr_text));
    DWORD wait = WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count()));
    if (wait != WAIT_OBJECT_0) TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
    out_reader.join();
    err_reader.join();
    if (wait != WAIT_OBJECT_0) return make_error(fill("{} did not finish in time", program.string()));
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

}  // namespace vorlane
