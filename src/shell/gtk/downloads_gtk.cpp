// Where the pages' downloads (the vault's exports) go: the user's download
// folder as the XDG user directories name it, else ~/Downloads, never over
// an existing file; the pages hear where each file went.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "shell/gtk/gtk_shell.h"

namespace vorlane::gtk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFinishedEvent = "download-finished";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: a quoted "$HOME/..." or absolute path.
std::optional<fs::path> configured_download_folder(const fs::path& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    const fs::path dirs =
        (config.empty() || config.front() != '/' ? home / ".config" : fs::path(config)) / "user-dirs.dirs";
    std::ifstream in(dirs);
    std::optional<fs::path> found;
    for (std::string line; std::getline(in, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 17, "XDG_DOWNLOAD_DIR=") != 0) continue;
        std::string value = line.substr(start + 17);
        if (value.size() < 2 || value.front() != '"') continue;
        const auto close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        std::string path;
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            path = home.string() + value.substr(5);
        } else if (!value.empty() && value.front() == '/') {
            path = value;
        } else {
            continue;
        }
        // The shell-style escapes xdg-user-dirs writes.
        std::string unescaped;
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (path[i] == '\\' && i + 1 < path.size()) ++i;
            unescaped += path[i];
        }
        found = fs::path(unescaped);  // the last assignment holds, as in the shell
    }
    return found;
}

// Only a plain file name: the page names its exports, but no name reaches
// outside the folder.
std::string safe_file_name(const char* suggested) {
    std::string name = suggested ? fs::path(suggested).filename().string() : "";
    if (name.empty() || name == "." || name == "..") name = "download";
    return name;
}

// "name.ext", else "name (2).ext", "name (3).ext" ... whichever is free.
fs::path free_path(const fs::path& folder, const std::string& name) {
    const fs::path plain(name);
    const std::string stem = plain.stem().string();
    const std::string extension = plain.extension().string();
    fs::path candidate = folder / name;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)) && n < 10000; ++n)
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    return candidate;
}

struct DownloadWatch {
    GtkShell* shell;
    bool failed = false;
};

void report(GtkShell& shell, const PageJson& payload) {
    shell.events().emit(kFinishedEvent, compact_json(payload));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    const fs::path folder = download_folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        watch->failed = true;
        report(*watch->shell,
               {{"path", nullptr}, {"error", "Couldn't create " + folder.string() + ": " + ec.message()}});
        webkit_download_cancel(download);
        return TRUE;
    }
    const fs::path target = free_path(folder, safe_file_name(suggested));
    g_autofree char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!uri) {
        watch->failed = true;
        report(*watch->shell, {{"path", nullptr}, {"error", "The download has no usable file name"}});
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    if (watch->failed) return;
    watch->failed = true;
    report(*watch->shell,
           {{"path", nullptr}, {"error", error && error->message ? error->message : "failed"}});
}

void on_finished(WebKitDownload* download, gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    if (watch->failed) return;
    const char* uri = webkit_download_get_destination(download);
    g_autofree char* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
    report(*watch->shell, {{"path", path ? path : ""}, {"error", nullptr}});
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer shell) {
    auto* watch = new DownloadWatch{static_cast<GtkShell*>(shell)};
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), watch);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), watch);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), watch);
    g_object_set_data_full(G_OBJECT(download), "vorlane-download", watch,
                           [](gpointer p) { delete static_cast<DownloadWatch*>(p); });
}

}  // namespace

fs::path download_folder() {
    std::string home = environment("HOME");
    if (home.empty()) home = g_get_home_dir();
    if (auto configured = configured_download_folder(home)) return *configured;
    return fs::path(home) / "Downloads";
}

void watch_downloads(WebKitWebContext* context, GtkShell& shell) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &shell);
}

}  // namespace vorlane::gtk
