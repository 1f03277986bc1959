#pragma once

// Checks a downloaded program before it runs: a valid Authenticode signature
// (WinVerifyTrust, whole chain, no revocation prompt) whose signer is one of
// the expected publishers. Windows only; on Linux, downloads are verified by
// the vendor's published checksum instead, and this always fails.

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace vorlane {

Status verify_code_signer(const std::filesystem::path& file,
                          const std::vector<std::string>& expected_signers);

}  // namespace vorlane
