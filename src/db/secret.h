#pragma once

// Secrets at rest: "dpapi:" + standard Base64 of the platform-protected blob.
// A stored value without the prefix is a legacy plain value.

#include <string>
#include <string_view>

#include "core/result.h"
#include "core/secret_text.h"
#include "platform/data_protection.h"

namespace vorlane {

// The optional entropy passed to every protect / unprotect call. Changing it
// makes every sealed key unreadable.
inline constexpr std::string_view kSecretEntropy = "Vorlane/api-key-seal/v1:9f3c1e7a2b6d405";
static_assert(kSecretEntropy.size() == 39);

inline constexpr std::string_view kSealedPrefix = "dpapi:";

// The trimmed text sealed ("" for a blank text).
Result<std::string> seal_secret(const DataProtection& protection, std::string_view text);
// The plain text of a stored value: sealed values are opened, legacy plain
// values come back trimmed, blank gives "".
Result<SecretText> unseal_secret(const DataProtection& protection, std::string_view stored);

// Standard alphabet, "=" padding; decoding accepts only canonical input.
std::string base64_encode(const std::uint8_t* data, std::size_t size);
Result<Bytes> base64_decode(std::string_view text);

// A key travels in an HTTP header, where a line break would start a header
// of its own: keys holding control characters are refused.
inline constexpr const char* kApiKeyControlCharacters =
    "The API key must not contain control characters such as line breaks.";
// True when `text` holds a C0 control, DEL or a C1 control (U+0080 to U+009F).
bool holds_control_characters(std::string_view text);

}  // namespace vorlane
