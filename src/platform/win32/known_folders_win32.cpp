// clang-format off
#include "platform/win32/win32_include.h"
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <string>

#include "platform/known_folders.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
    std::optional<fs::path> result;
    if (SUCCEEDED(hr) && raw != nullptr && *raw != L'\0') result = fs::path(std::wstring(raw));
    CoTaskMemFree(raw);  // also required after a failure
    return result;
}

class Win32KnownFolders final : public KnownFolders {
public:
    std::optional<fs::path> executable_path() const override {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n == 0) return std::nullopt;
            if (n < buffer.size()) {
                buffer.resize(n);
                return fs::path(buffer);
            }
            if (buffer.size() >= 32768) return std::nullopt;
            buffer.resize(buffer.size() * 2);
        }
    }

    std::optional<fs::path> roaming_app_data() const override {
        return known_folder(FOLDERID_RoamingAppData);
    }
    std::optional<fs::path> local_app_data() const override { return known_folder(FOLDERID_LocalAppData); }
    std::optional<fs::path> user_programs() const override { return known_folder(FOLDERID_UserProgramFiles); }

    fs::path temp_dir() const override {
        wchar_t buffer[MAX_PATH + 2];
        DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
        if (n == 0 || n > MAX_PATH + 1) return fs::path(L".");
        return fs::path(std::wstring(buffer, n));
    }

    std::optional<fs::path> home_dir() const override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<KnownFolders> make_system_known_folders() { return std::make_unique<Win32KnownFolders>(); }

}  // namespace vorlane
