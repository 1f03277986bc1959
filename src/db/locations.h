#pragma once

// Where the two databases are: the dictionary lexicon.db, shipped with the
// program, and the user database userdata.db, beside the executable in
// portable mode, else in the user's roaming folder.

#include <filesystem>
#include <optional>

#include "core/result.h"

namespace vorlane {

class KnownFolders;

inline constexpr const char* kAppFolderName = "Vorlane";

// The dictionary's location: beside the executable (its resources folder
// first), then in `resource_dir`, then in ./resources, else the development
// path (returned untested). Never fails.
std::filesystem::path find_lexicon_path(const KnownFolders& folders,
                                        const std::optional<std::filesystem::path>& resource_dir);

// The relative development path find_lexicon_path falls back to.
std::filesystem::path development_lexicon_path();

struct UserDataLocation {
    std::filesystem::path userdata_path;
    bool is_portable = false;
};

// Portable beside the executable when portable.txt or userdata.db is there,
// else the roaming folder's Vorlane folder, created (the user's alone) when
// missing.
Result<UserDataLocation> choose_user_database(const KnownFolders& folders);

}  // namespace vorlane
