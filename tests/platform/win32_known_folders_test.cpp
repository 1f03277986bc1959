#include <gtest/gtest.h>

#include "platform/known_folders.h"

namespace vorlane {
namespace {

TEST(Win32KnownFoldersTest, ResolvesTheUserFolders) {
    auto folders = make_system_known_folders();
    auto exe = folders->executable_path();
    ASSERT_TRUE(exe.has_value());
    EXPECT_EQ(exe->filename(), "platform_tests.exe");
    for (const auto& folder : {folders->roaming_app_data(), folders->local_app_data()}) {
        ASSERT_TRUE(folder.has_value());
        EXPECT_TRUE(folder->is_absolute());
    }
    EXPECT_NE(*folders->roaming_app_data(), *folders->local_app_data());
    EXPECT_FALSE(folders->temp_dir().empty());
    EXPECT_FALSE(folders->home_dir().has_value());
}

}  // namespace
}  // namespace vorlane
