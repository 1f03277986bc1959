#include <gtest/gtest.h>

#include <string>

#include "platform/data_protection.h"
#include "platform/fake/fake_known_folders.h"

namespace vorlane {
namespace {

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Win32DataProtectionTest, DpapiRoundTripNeedsTheSameEntropy) {
    FakeKnownFolders folders;
    auto protection = make_system_data_protection(folders);
    const std::string secret = "sk-\xC3\xA9-dpapi";
    auto blob = protection->protect(secret, "entropy-one");
    ASSERT_TRUE(blob.ok()) << blob.error();
    EXPECT_EQ(text_of(*blob).find(secret), std::string::npos);
    auto plain = protection->unprotect(*blob, "entropy-one");
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(text_of(*plain), secret);

    auto other = protection->unprotect(*blob, "entropy-two");
    ASSERT_FALSE(other.ok());
    EXPECT_FALSE(other.error().empty());
    Bytes damaged = *blob;
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(protection->unprotect(damaged, "entropy-one").ok());
}

}  // namespace
}  // namespace vorlane
