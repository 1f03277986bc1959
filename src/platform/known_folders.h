#pragma once

// Where things live: the executable, the per-user data folders, the temporary
// folder. Windows: GetModuleFileNameW, SHGetKnownFolderPath, GetTempPathW.
// Linux: /proc/self/exe, $XDG_CONFIG_HOME (~/.config), $XDG_DATA_HOME
// (~/.local/share), $TMPDIR (/tmp). Tests use the fake with their own folders.

#include <filesystem>
#include <memory>
#include <optional>

namespace vorlane {

class KnownFolders {
public:
    virtual ~KnownFolders() = default;
    // The running executable's full path; nullopt when it cannot be determined.
    virtual std::optional<std::filesystem::path> executable_path() const = 0;
    // FOLDERID_RoamingAppData / $XDG_CONFIG_HOME.
    virtual std::optional<std::filesystem::path> roaming_app_data() const = 0;
    // FOLDERID_LocalAppData / $XDG_DATA_HOME.
    virtual std::optional<std::filesystem::path> local_app_data() const = 0;
    // The per-user programs folder (FOLDERID_UserProgramFiles, i.e.
    // %LOCALAPPDATA%\Programs / ~/.local/bin's parent ~/.local).
    virtual std::optional<std::filesystem::path> user_programs() const = 0;
    virtual std::filesystem::path temp_dir() const = 0;
    // The user's home folder (Linux manifests, ~/.mozilla); nullopt on Windows.
    virtual std::optional<std::filesystem::path> home_dir() const = 0;
};

// The platform's adapter (linux/ or win32/).
std::unique_ptr<KnownFolders> make_system_known_folders();

}  // namespace vorlane
