#include "db/locations.h"

#include <string>
#include <system_error>
#include <vector>

#include "core/format.h"
#include "platform/known_folders.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

// The release build's folder, where the build writes resources/lexicon.db:
// found when the program runs from the source tree's root.
constexpr const char* kDevelopmentFolder = "build/linux-release";

// "Exists" means its metadata can be read; an unreadable path counts as absent.
bool exists_quietly(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<fs::path> executable_dir(const KnownFolders& folders) {
    auto exe = folders.executable_path();
    if (!exe || !exe->has_parent_path()) return std::nullopt;
    fs::path dir = exe->parent_path();
    if (dir.empty()) return std::nullopt;
    return dir;
}

}  // namespace

fs::path development_lexicon_path() { return fs::path(kDevelopmentFolder) / "resources" / "lexicon.db"; }

fs::path find_lexicon_path(const KnownFolders& folders, const std::optional<fs::path>& resource_dir) {
    std::vector<fs::path> candidates;
    if (auto dir = executable_dir(folders)) {
        candidates.push_back(*dir / "resources" / "lexicon.db");
        candidates.push_back(*dir / "lexicon.db");
    }
    if (resource_dir) {
        candidates.push_back(*resource_dir / "resources" / "lexicon.db");
        candidates.push_back(*resource_dir / "lexicon.db");
    }
    candidates.push_back(fs::path("resources") / "lexicon.db");
    for (const auto& candidate : candidates)
        if (exists_quietly(candidate)) return candidate;
    return development_lexicon_path();
}

Result<UserDataLocation> choose_user_database(const KnownFolders& folders) {
    auto exe_dir = executable_dir(folders);
    if (exe_dir && (exists_quietly(*exe_dir / "portable.txt") || exists_quietly(*exe_dir / "userdata.db")))
        return UserDataLocation{*exe_dir / "userdata.db", true};
    fs::path base = folders.roaming_app_data().value_or(fs::path("."));
    fs::path dir = base / kAppFolderName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return make_error(fill("Failed to create AppData directory: {}", ec.message()));
    // The folder is the user's alone, like the data in it (a no-op on Windows).
    fs::permissions(dir, fs::perms::owner_all, ec);
    return UserDataLocation{dir / "userdata.db", false};
}

}  // namespace vorlane
