#pragma once

// The applications that currently show a titled window, one entry each, from
// which the user picks applications to pause.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/window_system.h"

namespace vorlane {

struct RunningApp {
    std::string process_name;
    std::string window_title;  // of the first qualifying window met
    bool operator==(const RunningApp&) const = default;
};

// Sorted by lower-case process name (bytes, stable); never this program.
std::vector<RunningApp> list_running_apps(WindowSystem& windows);

// [{"process_name": ..., "window_title": ...}, ...]
nlohmann::ordered_json running_apps_json(const std::vector<RunningApp>& apps);

}  // namespace vorlane
