#pragma once

// The downloaded installer (or archive), kept from other accounts from the
// moment it is created until it has run: a fresh folder of the user's alone,
// the file created new (no link followed), and the check and the run reach the
// same open file, never whatever the name points at by then.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vorlane {

class DownloadFile {
public:
    virtual ~DownloadFile() = default;  // closes it; the file and its folder are removed
    virtual Status write(std::string_view bytes) = 0;
    // Writing is over; from here on the content cannot change under the
    // caller (Windows: held open, denying writes and deletion).
    virtual Status finish() = 0;
    // A name that reaches this same open file, for the check and the run.
    virtual std::filesystem::path open_name() const = 0;
};

// A new folder inside "Vorlane" in `temp`; "Vorlane" is made when missing and
// refused when it is a link or belongs to someone else. The error is the
// system's description.
Result<std::filesystem::path> make_download_folder(const std::filesystem::path& temp);

// `name` created new in `folder`; the error is the system's description.
Result<std::unique_ptr<DownloadFile>> create_download_file(const std::filesystem::path& folder,
                                                           const std::string& name);

}  // namespace vorlane
