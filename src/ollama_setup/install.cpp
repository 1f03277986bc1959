#include "ollama_setup/install.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ai_context/text.h"
#include "core/ascii.h"
#include "core/format.h"
#include "ollama_setup/download_file.h"
#include "ollama_setup/progress.h"
#include "ollama_setup/sha256.h"

namespace vorlane {
namespace {

using Clock = std::chrono::steady_clock;

std::string host_name(const std::string& url) {
    auto scheme = url.find("://");
    std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    auto at = rest.rfind('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    return rest.substr(0, rest.find(':'));
}

void emit(const OllamaEnvironment& env, const char* stage, std::optional<double> percent,
          std::string detail) {
    emit_ollama_progress(env.events, OllamaProgress{stage, percent, std::move(detail)});
}

Error cancelled_download(const OllamaEnvironment& env) {
    emit(env, "cancelled", std::nullopt, "Download cancelled.");
    return make_error("Download cancelled by user.");
}

// The vendor's checksum list, fetched before the download itself.
Result<std::string> fetch_expected_checksum(HttpClient& client, const std::string& url,
                                            const std::string& file_name) {
    HttpRequest request;
    request.url = url;
    auto response = client.send(request);
    if (!response) return make_error(fill("Failed to download Ollama installer: {}", response.error()));
    if (!is_success_status(response.value()->status()))
        return make_error(
            fill("Download failed with HTTP {}", status_with_reason(response.value()->status())));
    auto body = read_whole_body(*response.value());
    if (!body) return make_error(fill("Download interrupted: {}", body.error()));
    auto sum = find_listed_checksum(body.value(), file_name);
    if (!sum)
        return make_error(fill(
            "Ollama installer failed verification: the vendor's checksum list does not name {}", file_name));
    return *sum;
}

}  // namespace

std::string describe_exit_code(int code) {
    if (code < 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(code));
        return std::string("exit code: ") + buf;
    }
    return "exit code: " + std::to_string(code);
}

std::optional<std::string> find_listed_checksum(const std::string& list, const std::string& file_name) {
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string sum, name;
        if (!(fields >> sum >> name)) continue;
        if (!name.empty() && name[0] == '*') name.erase(0, 1);
        if (name.rfind("./", 0) == 0) name.erase(0, 2);
        if (name != file_name || sum.size() != 64) continue;
        sum = ascii::to_lower(sum);
        if (sum.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        return sum;
    }
    return std::nullopt;
}

Result<OllamaStatus> install_ollama(const std::string& endpoint, const OllamaEnvironment& env) {
    ollama_cancel_requested.store(false);
    const OllamaPlatform& platform = env.platform;

    if (probe_ollama_status(endpoint, env).installed) {
        emit(env, "starting_ollama", 95.0, "Ollama already installed. Starting service…");
        auto started = start_ollama_service(endpoint, env);
        if (!started) return started;
        emit(env, "done", 100.0, "Ollama is ready.");
        return started;
    }

    // A fresh folder of the user's alone: in a shared /tmp another account
    // could otherwise plant a link where the download is written.
    auto made = make_download_folder(env.folders.temp_dir());
    if (!made) return make_error(fill("Could not create temp folder: {}", made.error()));
    const std::filesystem::path folder = made.value();
    // Removed once empty, on the paths that never create the file.
    struct FolderCleanup {
        std::filesystem::path path;
        ~FolderCleanup() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } folder_cleanup{folder};

    emit(env, "downloading_ollama", 0.0, "Connecting to " + host_name(platform.download_url) + "…");
    HttpClientOptions options;
    options.timeout = env.timings.installer_timeout;
    // A cancel ends the download at once, even while the transfer stalls.
    options.cancel = &ollama_cancel_requested;
    auto client = env.http.create(options);
    if (!client) return make_error(fill("HTTP client error: {}", client.error()));

    std::optional<std::string> expected_sum;
    if (platform.checksums_url) {
        auto sum =
            fetch_expected_checksum(*client.value(), *platform.checksums_url, platform.download_file_name);
        if (!sum && ollama_cancel_requested.load()) return cancelled_download(env);
        if (!sum) return std::move(sum).take_error();
        expected_sum = sum.value();
    }

    HttpRequest request;
    request.url = platform.download_url;
    auto sent = client.value()->send(request);
    if (!sent && ollama_cancel_requested.load()) return cancelled_download(env);
    if (!sent) return make_error(fill("Failed to download Ollama installer: {}", sent.error()));
    std::unique_ptr<HttpResponse> response = std::move(sent.value());
    if (!is_success_status(response->status()))
        return make_error(fill("Download failed with HTTP {}", status_with_reason(response->status())));
    std::optional<std::uint64_t> total = response->content_length();

    auto created = create_download_file(folder, platform.download_file_name);
    if (!created) return make_error(fill("Failed to create installer file: {}", created.error()));
    std::unique_ptr<DownloadFile> out = std::move(created.value());
    std::uint64_t written = 0;
    auto last_report = Clock::now();

    for (;;) {
        auto piece = response->next_piece();
        if (piece && !piece.value()) break;
        if (ollama_cancel_requested.load()) {
            out.reset();
            return cancelled_download(env);
        }
        if (!piece) return make_error(fill("Download interrupted: {}", piece.error()));
        const std::string& bytes = *piece.value();
        if (auto wrote = out->write(bytes); !wrote)
            return make_error(fill("Disk write error: {}", wrote.error()));
        written += bytes.size();
        if (Clock::now() - last_report >= env.timings.install_report_interval) {
            last_report = Clock::now();
            if (total) {
                double percent =
                    std::min(static_cast<double>(written) / static_cast<double>(*total) * 100.0, 100.0);
                emit(env, "downloading_ollama", percent,
                     fill("Downloading Ollama… {} MB / {} MB", megabytes_text(written, 1),
                          megabytes_text(*total, 1)));
            } else {
                emit(env, "downloading_ollama", std::nullopt,
                     fill("Downloading Ollama… {} MB", megabytes_text(written, 1)));
            }
        }
    }
    response.reset();
    // From here on the check and the run reach this same file, unchangeable.
    if (auto finished = out->finish(); !finished)
        return make_error(fill("Disk write error: {}", finished.error()));
    const std::filesystem::path file = out->open_name();

    emit(env, "installing_ollama", std::nullopt, "Installing Ollama silently on your PC…");
    // Downloaded code: nothing of it runs until it is shown to be the vendor's.
    auto reject = [&](const std::string& why) {
        out.reset();
        return make_error(fill("Ollama installer failed verification: {}", why));
    };
    if (!expected_sum && !platform.verify_download) return reject("no way to check the download");
    if (expected_sum) {
        auto actual = sha256_file_hex(file);
        if (!actual) return reject(actual.error());
        if (actual.value() != *expected_sum)
            return reject("its SHA-256 checksum does not match the vendor's published checksum");
    }
    if (platform.verify_download) {
        auto verified = platform.verify_download(file);
        if (!verified) return reject(verified.error());
    }

    auto ran = platform.install(file, env.folders);
    out.reset();  // the file and its folder go, whatever the outcome
    if (!ran) return make_error(fill(platform.install_failure_text, ran.error()));
    if (ran.value() != 0)
        return make_error(fill("Ollama installer exited with status: {}", describe_exit_code(ran.value())));

    emit(env, "starting_ollama", 95.0, "Starting local Ollama service…");
    auto started = start_ollama_service(endpoint, env);
    if (!started) return started;
    emit(env, "done", 100.0, "Ollama installed and running!");
    return started;
}

}  // namespace vorlane
