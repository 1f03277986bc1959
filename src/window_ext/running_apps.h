#pragma once

// The applications that currently show a titled window, one entry each, from
// which the user picks applications to pause.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

#include "platform/window_system.h"

namespace vorlane {

struct RunningApp {
    std::string process_name;
    std::string window_title;  // of the first qualifying window met
    bool operator==(const RunningApp&) const = default;
};

// What the page is sent of a title or a process name, in code points: a
// window may be titled with megabytes, and the list only shows a line of each.
// No file name is longer, so a paused name still matches its process.
inline constexpr std::size_t kRunningAppTextLimit = 256;

// Valid UTF-8 (ill-formed bytes replaced) of at most `limit` code points,
// cut on a code point's boundary.
std::string bounded_text(std::string_view bytes, std::size_t limit = kRunningAppTextLimit);

// Sorted by lower-case process name (bytes, stable); never this program.
std::vector<RunningApp> list_running_apps(WindowSystem& windows);

// [{"process_name": ..., "window_title": ...}, ...]
PageJson running_apps_json(const std::vector<RunningApp>& apps);

}  // namespace vorlane
