#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/known_folders.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    // XDG: a relative value is invalid and must be ignored.
    if (value == nullptr || *value == '\0' || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

class LinuxKnownFolders final : public KnownFolders {
public:
    std::optional<fs::path> executable_path() const override {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return std::nullopt;
        return exe;
    }

    std::optional<fs::path> roaming_app_data() const override {
        if (auto dir = env_path("XDG_CONFIG_HOME")) return dir;
        if (auto home = home_dir()) return *home / ".config";
        return std::nullopt;
    }

    std::optional<fs::path> local_app_data() const override {
        if (auto dir = env_path("XDG_DATA_HOME")) return dir;
        if (auto home = home_dir()) return *home / ".local" / "share";
        return std::nullopt;
    }

    std::optional<fs::path> user_programs() const override {
        if (auto home = home_dir()) return *home / ".local";
        return std::nullopt;
    }

    fs::path temp_dir() const override { return env_path("TMPDIR").value_or(fs::path("/tmp")); }

    std::optional<fs::path> home_dir() const override {
        if (auto home = env_path("HOME")) return home;
        // No $HOME (a service, a stripped environment): the password database.
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/')
            return fs::path(found->pw_dir);
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<KnownFolders> make_system_known_folders() { return std::make_unique<LinuxKnownFolders>(); }

}  // namespace vorlane
