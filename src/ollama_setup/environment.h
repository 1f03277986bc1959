#pragma once

// What the local-model operations need from outside: the HTTP port, the known
// folders, the event sink, the platform's installer layout, the time-outs and
// the vendor's download addresses. Defaults are the real ones; tests shorten
// the waits and point the addresses at a loopback server.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/settings.h"
#include "platform/event_sink.h"
#include "platform/http.h"
#include "platform/known_folders.h"

namespace vorlane {

// How Ollama is laid out and installed on one platform.
struct OllamaPlatform {
    // File name of the executable ("ollama.exe", "ollama").
    std::string exe_name;
    // Where the vendor's per-user install puts the executable, when known.
    std::function<std::optional<std::filesystem::path>(const KnownFolders&)> user_install_exe;
    // PATH list rules: ";" with double-quoted parts (Windows) or ":" (POSIX).
    bool windows_path_list = false;

    // The download: the installer (or archive) and, where the vendor
    // publishes one, the list of SHA-256 checksums it must match.
    std::string download_url;
    std::string download_file_name;
    std::optional<std::string> checksums_url;
    // Checks the downloaded file before anything of it runs; the error is
    // inserted into "Ollama installer failed verification: {}".
    std::function<Status(const std::filesystem::path& file)> verify_download;
    // Runs the verified installer (or unpacks the archive) and waits for it;
    // answers the exit code, or the system's description of the failure.
    std::function<Result<int>(const std::filesystem::path& file, const KnownFolders& folders)> install;
    // "{}" takes the system's description of a failure to install.
    std::string install_failure_text;
};

OllamaPlatform windows_ollama_platform();
// `arch` is the vendor's name for the processor ("amd64", "arm64").
OllamaPlatform linux_ollama_platform(const std::string& arch = "amd64");
// The platform this program was built for.
OllamaPlatform native_ollama_platform();

struct OllamaTimings {
    std::chrono::milliseconds status_timeout{2000};
    std::chrono::milliseconds installer_timeout{600000};
    std::chrono::milliseconds pull_timeout{1800000};
    std::chrono::milliseconds delete_timeout{30000};
    std::chrono::milliseconds start_poll_interval{350};
    int start_polls = 20;
    std::chrono::milliseconds install_report_interval{200};
    std::chrono::milliseconds pull_report_interval{180};
};

struct OllamaEnvironment {
    HttpClientFactory& http;
    const KnownFolders& folders;
    EventSink& events;
    OllamaPlatform platform = native_ollama_platform();
    OllamaTimings timings{};
    // The address used when the endpoint argument is empty.
    std::string default_endpoint = kDefaultOllamaEndpoint;
    // The PATH variable; nullopt when it is not set.
    std::function<std::optional<std::string>()> path_variable = [] {
        const char* value = std::getenv("PATH");
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
};

}  // namespace vorlane
