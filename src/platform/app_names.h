#pragma once

// The platform's own names, in lower case, of the applications that the
// capture's fixed lists (Windows image names such as "chrome.exe") stand for.
// Linux knows a process by its executable's base name ("chromium", "gedit");
// Windows needs nothing beyond the fixed lists, so its lists are empty.

#include <string_view>
#include <vector>

namespace vorlane {

struct ApplicationNames {
    std::vector<std::string_view> browsers;  // read by the copy first
    std::vector<std::string_view> editors;   // a copied selection there is editable
    // Terminals read Ctrl+C as an interrupt, so the copy capture never sends
    // it into one: these copy with Ctrl+Shift+C instead,
    std::vector<std::string_view> ctrl_shift_copy_terminals;
    // and these have no copy key: what they highlight is copied for them.
    std::vector<std::string_view> highlight_only_terminals;
};

// The platform's adapter (linux/ or win32/).
const ApplicationNames& platform_application_names();

}  // namespace vorlane
