#include <gtest/gtest.h>

#include "data_protection_checks.h"
#include "platform/data_protection.h"
#include "platform/fake/fake_known_folders.h"

namespace vorlane {
namespace {

TEST(Win32DataProtectionTest, DpapiSealsForThisUserAndEntropyOnly) {
    FakeKnownFolders folders;
    auto protection = make_system_data_protection(folders);
    EXPECT_FALSE(testing::expect_seals_for_entropy_only(*protection, "sk-\xC3\xA9-dpapi").empty());
    EXPECT_EQ(protection->mechanism(), "Windows DPAPI");
}

}  // namespace
}  // namespace vorlane
