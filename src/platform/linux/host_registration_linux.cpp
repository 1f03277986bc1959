// Linux browsers find native-messaging hosts by file name in per-user folders,
// not through a registry: each gets a copy of the manifest named <host>.json.

#include "platform/host_registration.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <system_error>

namespace vorlane {
namespace {

class LinuxBrowserHostEntries final : public BrowserHostEntries {
public:
    explicit LinuxBrowserHostEntries(const KnownFolders& folders) : m_folders(folders) {}

    void write_entries(const std::filesystem::path& chromium_manifest,
                       const std::filesystem::path& firefox_manifest) override {
        if (auto config = m_folders.roaming_app_data()) {
            for (const char* browser :
                 {"google-chrome", "microsoft-edge", "BraveSoftware/Brave-Browser", "vivaldi", "chromium"})
                copy_into(chromium_manifest, *config / browser / "NativeMessagingHosts");
        }
        if (auto home = m_folders.home_dir())
            copy_into(firefox_manifest, *home / ".mozilla" / "native-messaging-hosts");
    }

private:
    static void copy_into(const std::filesystem::path& manifest, const std::filesystem::path& dir) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return;
        std::filesystem::copy_file(manifest, dir / (std::string(kNativeHostName) + ".json"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }

    const KnownFolders& m_folders;
};

}  // namespace

std::unique_ptr<BrowserHostEntries> make_system_browser_host_entries(const KnownFolders& folders) {
    return std::make_unique<LinuxBrowserHostEntries>(folders);
}

void prepare_native_host_stdio() {
    // A browser that closes the pipe must end the host through the failed
    // write, never kill it in the middle of one.
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

bool native_host_request_waiting() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) != 0;  // readable, ended or failed: nothing to wait for
}

}  // namespace vorlane
