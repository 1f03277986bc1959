// Windows browsers find a native-messaging host through a per-user registry
// key whose default value is the manifest's path.

#include "platform/host_registration.h"

#include "platform/win32/win32_include.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace vorlane {
namespace {

void set_default_value(const std::wstring& key_path, const std::filesystem::path& manifest) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring& data = manifest.native();
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

class Win32BrowserHostEntries final : public BrowserHostEntries {
public:
    void write_entries(const std::filesystem::path& chromium_manifest,
                       const std::filesystem::path& firefox_manifest) override {
        std::wstring host = win32::widen(kNativeHostName);
        for (const wchar_t* browser : {L"Google\\Chrome", L"Microsoft\\Edge", L"BraveSoftware\\Brave-Browser",
                                       L"Vivaldi", L"Chromium"})
            set_default_value(std::wstring(L"Software\\") + browser + L"\\NativeMessagingHosts\\" + host,
                              chromium_manifest);
        set_default_value(L"Software\\Mozilla\\NativeMessagingHosts\\" + host, firefox_manifest);
    }
};

}  // namespace

std::unique_ptr<BrowserHostEntries> make_system_browser_host_entries(const KnownFolders&) {
    return std::make_unique<Win32BrowserHostEntries>();
}

void prepare_native_host_stdio() {
    // Text mode would turn the frames' 0x0A bytes into CR LF and stop at 0x1A.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

bool native_host_request_waiting() {
    DWORD available = 0;
    // A pipe that failed or closed has nothing to wait for either.
    if (!PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr)) return true;
    return available > 0;
}

}  // namespace vorlane
