#pragma once

// Child processes from an argument vector, never through a shell.
// Windows: CreateProcessW (CREATE_NO_WINDOW or DETACHED_PROCESS).
// Linux: posix_spawn, setsid for detached children.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace vorlane {

struct SpawnOptions {
    // Detached: own session / process group, survives us, never waited for.
    bool detached = false;
    // A hidden console (Windows CREATE_NO_WINDOW) rather than none at all
    // (DETACHED_PROCESS, when detached); no effect on Linux.
    bool no_window = true;
    // Standard input, output and error on the null device (never ours: our own
    // standard output may be a protocol channel).
    bool null_stdio = true;
    std::optional<std::filesystem::path> working_dir;
};

// Starts `program` with `args` (args exclude argv[0]) and returns its process id.
// Failures carry the system's description only; callers say what failed.
Result<long> spawn_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const SpawnOptions& options = {});

struct ProcessOutput {
    int exit_code = -1;
    std::string stdout_text;
    std::string stderr_text;
};

// Runs to completion (no window), capturing output; fails when it cannot start
// or runs past `timeout` (the child is then killed).
Result<ProcessOutput> run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Looks `name` up on PATH (with the platform's executable suffixes).
std::optional<std::filesystem::path> find_on_path(const std::string& name);

// Names the calling thread as debuggers and process lists show it
// (Linux keeps the first 15 bytes; Windows 10 1607 and later).
void name_current_thread(const char* name);

// Ends this process at once with `status`, running no static destructors
// (threads may still be using what they would tear down); the handlers the
// platform's adapters registered for a quick exit still run.
[[noreturn]] void end_process_now(int status);

}  // namespace vorlane
