#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/known_folders.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

// Sets or clears environment variables for one scope, restoring them after.
class EnvScope {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(LinuxKnownFoldersTest, FollowsXdgVariablesWithHomeFallbacks) {
    auto folders = make_system_known_folders();
    {
        EnvScope env;
        env.set("HOME", "/home/tester");
        env.set("XDG_CONFIG_HOME", "/x/config");
        env.set("XDG_DATA_HOME", "/x/data");
        env.set("TMPDIR", "/x/tmp");
        EXPECT_EQ(folders->roaming_app_data(), fs::path("/x/config"));
        EXPECT_EQ(folders->local_app_data(), fs::path("/x/data"));
        EXPECT_EQ(folders->temp_dir(), fs::path("/x/tmp"));
        EXPECT_EQ(folders->home_dir(), fs::path("/home/tester"));
        EXPECT_EQ(folders->user_programs(), fs::path("/home/tester/.local"));
    }
    {
        // Unset, empty or relative XDG values fall back to the home folder.
        EnvScope env;
        env.set("HOME", "/home/tester");
        env.set("XDG_CONFIG_HOME", "");
        env.set("XDG_DATA_HOME", "relative/data");
        env.set("TMPDIR", nullptr);
        EXPECT_EQ(folders->roaming_app_data(), fs::path("/home/tester/.config"));
        EXPECT_EQ(folders->local_app_data(), fs::path("/home/tester/.local/share"));
        EXPECT_EQ(folders->temp_dir(), fs::path("/tmp"));
    }
}

TEST(LinuxKnownFoldersTest, ExecutableIsThisTestProgram) {
    auto exe = make_system_known_folders()->executable_path();
    ASSERT_TRUE(exe.has_value());
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(exe->filename(), "platform_tests");
}

}  // namespace
}  // namespace vorlane
