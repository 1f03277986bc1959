#pragma once

// What every data-protection adapter must do, checked the same way on each
// platform: a sealed blob hides the secret, opens again with the same entropy
// only, and a truncated blob is refused.

#include <gtest/gtest.h>

#include <string>

#include "platform/data_protection.h"

namespace vorlane::testing {

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Returns the sealed blob for platform-specific checks.
inline Bytes expect_seals_for_entropy_only(const DataProtection& protection, const std::string& secret) {
    auto blob = protection.protect(secret, "entropy-one");
    EXPECT_TRUE(blob.ok()) << blob.error();
    if (!blob.ok()) return {};
    EXPECT_EQ(text_of(*blob).find(secret), std::string::npos);
    auto plain = protection.unprotect(*blob, "entropy-one");
    EXPECT_TRUE(plain.ok()) << plain.error();
    if (plain.ok()) {
        EXPECT_EQ(text_of(*plain), secret);
    }

    auto other = protection.unprotect(*blob, "entropy-two");
    EXPECT_FALSE(other.ok());
    if (!other.ok()) {
        EXPECT_FALSE(other.error().empty());
    }
    EXPECT_FALSE(
        protection.unprotect(Bytes(blob->begin(), blob->begin() + blob->size() / 2), "entropy-one").ok());
    EXPECT_FALSE(protection.unprotect(Bytes{}, "entropy-one").ok());
    return *blob;
}

}  // namespace vorlane::testing
