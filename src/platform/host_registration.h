#pragma once

// The browsers' side of the native-messaging host registration, and the
// standard streams the host speaks its protocol on.
// Windows: the per-user registry values HKCU\Software\<browser>\NativeMessagingHosts\<host>
// pointing at the manifests; binary standard input and output.
// Linux: a copy of the manifest named <host>.json in each browser's per-user
// folder; a closed pipe ends the host through its write error, not a signal.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/known_folders.h"

namespace vorlane {

// The name the browsers know the host by: the manifests' "name", the
// registry key on Windows, the manifest copies' file name on Linux.
inline constexpr std::string_view kNativeHostName = "com.pellmoorstudios.vorlane";

class BrowserHostEntries {
public:
    virtual ~BrowserHostEntries() = default;
    // Points Chrome, Edge, Brave, Vivaldi and Chromium at the Chromium
    // manifest and Firefox at the Firefox manifest. Failures are ignored: a
    // browser that cannot be pointed at us simply does not find the host.
    virtual void write_entries(const std::filesystem::path& chromium_manifest,
                               const std::filesystem::path& firefox_manifest) = 0;
};

std::unique_ptr<BrowserHostEntries> make_system_browser_host_entries(const KnownFolders& folders);

// Makes standard input and output carry bytes unchanged, before any frame
// is read. Standard input is read unbuffered, so that a request the host has
// not read yet is always still in the pipe, where
// native_host_request_waiting sees it.
void prepare_native_host_stdio();

// Whether standard input holds bytes (or has ended), so a read would not wait.
bool native_host_request_waiting();

}  // namespace vorlane
