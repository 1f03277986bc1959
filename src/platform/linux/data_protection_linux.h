#pragma once

// The Linux data protection with its knobs exposed for tests: where the key
// file lives, whether the Secret Service is tried and how long a Secret
// Service call may take before the key file is used instead.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/data_protection.h"

namespace vorlane {

struct LinuxDataProtectionOptions {
    // Folder of the fallback key file (created 0700; the file is 0600).
    std::filesystem::path key_dir;
    bool use_secret_service = true;
    // Upper bound of one Secret Service exchange (bus connection included).
    std::chrono::milliseconds secret_service_bound{1500};
};

std::unique_ptr<DataProtection> make_linux_data_protection(LinuxDataProtectionOptions options);

// What the sealing is called in error texts.
inline constexpr std::string_view kLinuxSealingMechanism = "AES-256-GCM";

// The fallback key file's name inside key_dir.
inline constexpr const char* kSealingKeyFileName = "sealing.key";

}  // namespace vorlane
