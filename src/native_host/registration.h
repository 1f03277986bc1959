#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/host_registration.h"
#include "platform/known_folders.h"

namespace vorlane {

// Chromium refuses a whole manifest for one malformed origin, so only
// well-formed extension origins are listed; each other line is skipped with
// one warning.
using RegistrationWarning = std::function<void(const std::string&)>;

// The largest extra_origins.txt read (about 30,000 origins); a larger one is ignored.
inline constexpr std::uintmax_t kMaxExtraOriginsBytes = 1024 * 1024;

// "chrome-extension://" followed by 32 letters a to p and "/".
bool is_extension_origin(std::string_view origin);

// The built-in sidebar origin followed by those listed in extra_origins.txt
// (its text, when it could be read as UTF-8), without repeats, in linear time.
std::vector<std::string> build_allowed_origins(const std::string* extra_origins_text,
                                               const RegistrationWarning& warn = {});

// The manifests as written: pretty JSON, two spaces, no final line break.
std::string build_chromium_manifest(const std::string& exe_path, const std::vector<std::string>& origins);
std::string build_firefox_manifest(const std::string& exe_path);

// Writes both manifests into <local app data>/Vorlane/native-host and points
// the browsers at them. Run at every desktop start.
// `warn` receives the warnings about extra_origins.txt, one line each.
Status register_native_host(const KnownFolders& folders, BrowserHostEntries& browsers,
                            const RegistrationWarning& warn = {});

}  // namespace vorlane
