#pragma once

// Known folders that a test sets itself, so nothing touches the user's folders.

#include <filesystem>
#include <optional>

#include "platform/known_folders.h"

namespace vorlane {

class FakeKnownFolders final : public KnownFolders {
public:
    FakeKnownFolders() = default;
    // Every folder under `root`: root/bin/vorlane, root/roaming, root/local,
    // root/programs, root/tmp, root/home (none is created).
    explicit FakeKnownFolders(const std::filesystem::path& root);

    std::optional<std::filesystem::path> executable;
    std::optional<std::filesystem::path> roaming;
    std::optional<std::filesystem::path> local;
    std::optional<std::filesystem::path> programs;
    std::filesystem::path temp;
    std::optional<std::filesystem::path> home;

    std::optional<std::filesystem::path> executable_path() const override { return executable; }
    std::optional<std::filesystem::path> roaming_app_data() const override { return roaming; }
    std::optional<std::filesystem::path> local_app_data() const override { return local; }
    std::optional<std::filesystem::path> user_programs() const override { return programs; }
    std::filesystem::path temp_dir() const override { return temp; }
    std::optional<std::filesystem::path> home_dir() const override { return home; }
};

}  // namespace vorlane
