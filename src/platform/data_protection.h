#pragma once

// Sealing small secrets (the AI provider's API key) for the current user.
// Windows: CryptProtectData / CryptUnprotectData, current user, no UI.
// Linux: AES-256-GCM (libcrypto) under a per-user key kept in the Secret
// Service, or, when no session bus answers in time, in a key file only the
// user can read; the entropy is authenticated as associated data.
// Errors are the platform's own description (the caller adds its message).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vorlane {

class KnownFolders;

using Bytes = std::vector<std::uint8_t>;

class DataProtection {
public:
    virtual ~DataProtection() = default;
    // A blob that only unprotect() of the same user, with the same entropy, opens.
    virtual Result<Bytes> protect(std::string_view plain, std::string_view entropy) const = 0;
    virtual Result<Bytes> unprotect(const Bytes& blob, std::string_view entropy) const = 0;
    // The mechanism's name for error texts ("Windows DPAPI", "AES-256-GCM").
    virtual std::string_view mechanism() const = 0;
};

// The platform's adapter. `folders` locates the Linux key file (the local data
// folder); the Windows adapter does not use it.
std::unique_ptr<DataProtection> make_system_data_protection(const KnownFolders& folders);

}  // namespace vorlane
