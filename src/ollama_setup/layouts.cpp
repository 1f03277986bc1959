#include "ollama_setup/environment.h"

#include "platform/code_signature.h"
#include "platform/process.h"

namespace vorlane {
namespace {
// The installer may sit behind a slow disk or an antivirus scan; it is waited
// for, but not forever.
constexpr std::chrono::hours kInstallerWait{1};
}  // namespace

OllamaPlatform windows_ollama_platform() {
    OllamaPlatform p;
    p.exe_name = "ollama.exe";
    p.user_install_exe = [](const KnownFolders& folders) -> std::optional<std::filesystem::path> {
        auto local = folders.local_app_data();
        if (!local) return std::nullopt;
        return *local / "Programs" / "Ollama" / "ollama.exe";
    };
    p.windows_path_list = true;
    p.download_url = "https://ollama.com/download/OllamaSetup.exe";
    p.download_file_name = "OllamaSetup.exe";
    // Downloaded code runs only when it carries the vendor's valid signature.
    p.verify_download = [](const std::filesystem::path& file) {
        return verify_code_signer(file, {"Ollama Inc.", "Ollama, Inc."});
    };
    p.install = [](const std::filesystem::path& file, const KnownFolders&) -> Result<int> {
        return VORLANE_TRY(
                   run_process(file, {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"}, kInstallerWait))
            .exit_code;
    };
    p.install_failure_text = "Failed to launch OllamaSetup.exe: {}";
    return p;
}

OllamaPlatform linux_ollama_platform(const std::string& arch) {
    OllamaPlatform p;
    p.exe_name = "ollama";
    // The vendor's Linux build unpacked into the user's own ~/.local.
    p.user_install_exe = [](const KnownFolders& folders) -> std::optional<std::filesystem::path> {
        auto programs = folders.user_programs();
        if (!programs) return std::nullopt;
        return *programs / "bin" / "ollama";
    };
    p.windows_path_list = false;
    p.download_file_name = "ollama-linux-" + arch + ".tgz";
    p.download_url = "https://github.com/ollama/ollama/releases/latest/download/" + p.download_file_name;
    p.checksums_url = "https://github.com/ollama/ollama/releases/latest/download/sha256sum.txt";
    p.install = [](const std::filesystem::path& file, const KnownFolders& folders) -> Result<int> {
        auto programs = folders.user_programs();
        if (!programs) return make_error("the per-user programs folder is unknown");
        std::error_code ec;
        std::filesystem::create_directories(*programs, ec);
        if (ec) return make_error(ec.message());
        auto tar = find_on_path("tar");
        if (!tar) return make_error("tar was not found on PATH");
        // GNU tar refuses member names with ".." and strips leading "/", so
        // the archive cannot write outside the folder.
        return VORLANE_TRY(
                   run_process(*tar, {"-x", "-f", file.string(), "-C", programs->string(), "--no-same-owner"},
                               kInstallerWait))
            .exit_code;
    };
    p.install_failure_text = "Failed to unpack " + p.download_file_name + ": {}";
    return p;
}

}  // namespace vorlane
