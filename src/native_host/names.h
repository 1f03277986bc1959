#pragma once

// Names the browsers, the manifests and the command line share. The host's
// own name is the registration's (platform/host_registration.h).

#include <string_view>

#include "core/version.h"

namespace vorlane {

inline constexpr std::string_view kChromiumManifestName = "com.pellmoorstudios.vorlane.chrome.json";
inline constexpr std::string_view kFirefoxManifestName = "com.pellmoorstudios.vorlane.firefox.json";
// The browser sidebar's Chromium extension id and its Firefox add-on id.
inline constexpr std::string_view kSidebarExtensionId = "mhkdpgnbaciolejfmhkdpgnbaciolejf";
inline constexpr std::string_view kFirefoxAddonId = "sidebar@vorlane.pellmoorstudios.com";
inline constexpr std::string_view kChromeExtensionScheme = "chrome-extension://";

}  // namespace vorlane
