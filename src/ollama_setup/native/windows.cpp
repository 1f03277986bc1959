#include "platform/win32/win32_include.h"

#include <algorithm>
#include <random>

#include "ollama_setup/download_file.h"
#include "ollama_setup/environment.h"

namespace vorlane {

OllamaPlatform native_ollama_platform() { return windows_ollama_platform(); }

namespace {

// The volume and file index: the same for every handle to one file.
bool identity_of(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(file, &info) != 0;
}
bool same_identity(const BY_HANDLE_FILE_INFORMATION& x, const BY_HANDLE_FILE_INFORMATION& y) {
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

class Win32DownloadFile final : public DownloadFile {
public:
    Win32DownloadFile(win32::Handle file, std::filesystem::path path)
        : m_writer(std::move(file)), m_path(std::move(path)) {}
    ~Win32DownloadFile() override {
        m_writer.reset();
        m_reader.reset();
        DeleteFileW(m_path.wstring().c_str());
        RemoveDirectoryW(m_path.parent_path().wstring().c_str());
    }
    Status write(std::string_view bytes) override {
        while (!bytes.empty()) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
            DWORD written = 0;
            if (!WriteFile(m_writer.get(), bytes.data(), chunk, &written, nullptr) || written == 0)
                return make_error(win32::error_text(GetLastError()));
            bytes.remove_prefix(written);
        }
        return {};
    }
    // The installer is checked, then run, by name: from here until it has
    // run, the file is held open denying writes and deletion (a rename too),
    // so the name reaches what was checked. The loader's own read is shared.
    Status finish() override {
        (void)FlushFileBuffers(m_writer.get());
        BY_HANDLE_FILE_INFORMATION written{}, reopened{};
        if (!identity_of(m_writer.get(), written)) return make_error(win32::error_text(GetLastError()));
        m_writer.reset();  // a deny-write reader cannot open while a writer is open
        win32::Handle reader(CreateFileW(m_path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!reader) return make_error(win32::error_text(GetLastError()));
        // Anything put in its place in between is not the file written.
        if (!identity_of(reader.get(), reopened) || !same_identity(written, reopened))
            return make_error("the downloaded file was replaced");
        m_reader = std::move(reader);
        return {};
    }
    std::filesystem::path open_name() const override { return m_path; }

private:
    win32::Handle m_writer;
    win32::Handle m_reader;
    std::filesystem::path m_path;
};

}  // namespace

Result<std::filesystem::path> make_download_folder(const std::filesystem::path& temp) {
    std::error_code ec;
    const std::filesystem::path base = temp / "Vorlane";
    std::filesystem::create_directories(base, ec);
    if (ec) return make_error(ec.message());
    // A folder of its own for each download, made new (the temporary folder
    // is the user's own on Windows).
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path folder = base / ("download-" + std::to_string(random()));
        if (CreateDirectoryW(folder.wstring().c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return make_error(win32::error_text(GetLastError()));
    }
    return make_error("no new folder could be made");
}

Result<std::unique_ptr<DownloadFile>> create_download_file(const std::filesystem::path& folder,
                                                           const std::string& name) {
    const std::filesystem::path file = folder / name;
    // Written while others may only read, created new so no link is followed.
    win32::Handle handle(CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return make_error(win32::error_text(GetLastError()));
    return std::unique_ptr<DownloadFile>(std::make_unique<Win32DownloadFile>(std::move(handle), file));
}

}  // namespace vorlane
