#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/host_registration.h"
#include "platform/known_folders.h"

namespace vorlane {

// The built-in sidebar origin followed by those listed in extra_origins.txt
// (its text, when it could be read as UTF-8), without repeats.
std::vector<std::string> build_allowed_origins(const std::string* extra_origins_text);

// The manifests as written: pretty JSON, two spaces, no final line break.
std::string build_chromium_manifest(const std::string& exe_path, const std::vector<std::string>& origins);
std::string build_firefox_manifest(const std::string& exe_path);

// Writes both manifests into <local app data>/Vorlane/native-host and points
// the browsers at them. Run at every desktop start.
Status register_native_host(const KnownFolders& folders, BrowserHostEntries& browsers);

}  // namespace vorlane
