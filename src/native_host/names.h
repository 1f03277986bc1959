#pragma once

// Names the browsers, the manifests and the command line share.

#include <string_view>

#include "core/version.h"

namespace vorlane {

inline constexpr std::string_view kNativeHostName = "com.pellmoorstudios.vorlane";
inline constexpr std::string_view kChromiumManifestName = "com.pellmoorstudios.vorlane.chrome.json";
inline constexpr std::string_view kFirefoxManifestName = "com.pellmoorstudios.vorlane.firefox.json";
// The browser sidebar's Chromium extension id and its Firefox add-on id.
inline constexpr std::string_view kSidebarExtensionId = "mhkdpgnbaciolejfmhkdpgnbaciolejf";
inline constexpr std::string_view kFirefoxAddonId = "sidebar@vorlane.pellmoorstudios.com";
inline constexpr std::string_view kChromeExtensionScheme = "chrome-extension://";

}  // namespace vorlane
