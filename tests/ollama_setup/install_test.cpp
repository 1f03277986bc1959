#include "ollama_setup/install.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "ollama_setup/progress.h"
#include "ollama_setup/sha256.h"
#include "ollama_test_support.h"
#include "platform/process.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;
using test::OllamaFixture;
using test::TestReply;
using test::TestRequest;

std::vector<std::string> stages(const std::vector<json>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e["stage"].get<std::string>());
    return out;
}

// The progress event sent when the second half arrives: the first half came
// whole before the server's pause, and the pause outlasts the interval.
const json* second_half_report(const std::vector<json>& events, const std::string& detail) {
    for (const auto& e : events)
        if (e["stage"] == "downloading_ollama" && e["detail"] == detail) return &e;
    return nullptr;
}

std::optional<fs::path> file_left(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == name) return it->path();
    return std::nullopt;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The Windows steps with the installer run and its check scripted, so the
// download, progress and failure paths run here too.
class InstallFlow : public OllamaFixture {
protected:
    OllamaEnvironment scripted_env() {
        auto e = env();
        e.platform = windows_ollama_platform();
        e.platform.download_url = ollama.url() + "/download/OllamaSetup.exe";
        e.platform.verify_download = [this](const fs::path& file) -> Status {
            verified = read_file(file);
            if (!signature_error.empty()) return make_error(signature_error);
            return {};
        };
        e.platform.install = [this](const fs::path& file, const KnownFolders&) -> Result<int> {
            installer_seen = fs::exists(file);
            test::write_fake_ollama(tmp.path() / "local" / "Programs" / "Ollama" / "ollama.exe",
                                    tmp.path() / "started.txt");
            return exit_code;
        };
        return e;
    }
    void serve_installer(std::vector<std::string> pieces, bool declare_length = true,
                         std::chrono::milliseconds gap = 0ms, int status = 200) {
        ollama.on("/download/OllamaSetup.exe", [=](const TestRequest&) {
            TestReply r;
            r.status = status;
            r.pieces = pieces;
            r.declare_length = declare_length;
            r.gap_between_pieces = gap;
            return r;
        });
    }
    // The saved installer, wherever in the temporary folder it was left.
    std::optional<fs::path> saved_installer() const {
        return file_left(tmp.path() / "tmp", "OllamaSetup.exe");
    }

    std::string verified;
    std::string signature_error;
    bool installer_seen = false;
    int exit_code = 0;
};

TEST_F(InstallFlow, AlreadyInstalledOnlyStartsTheServer) {
    ollama.running = true;
    auto r = install_ollama("", scripted_env());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->running);
    EXPECT_EQ(
        events.raw(),
        (std::vector<std::string>{
            R"({"stage":"starting_ollama","percent":95.0,"detail":"Ollama already installed. Starting service…"})",
            R"({"stage":"done","percent":100.0,"detail":"Ollama is ready."})"}));
    EXPECT_TRUE(ollama.requests_to("/download/OllamaSetup.exe").empty());
}

TEST_F(InstallFlow, AlreadyInstalledButNotStartingAnswersTheStartFailure) {
    install_fake_exe();
    ollama.on("/api/tags", [](const TestRequest&) { return TestReply::json(503, "no"); });
    auto e = scripted_env();
    e.platform = linux_ollama_platform();
    e.timings.start_polls = 2;
    auto r = install_ollama("", e);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Ollama started but did not respond on 127.0.0.1:11434 in time.");
    EXPECT_EQ(stages(events.payloads()), std::vector<std::string>{"starting_ollama"});
}

TEST_F(InstallFlow, DownloadsChecksInstallsAndStartsWithProgress) {
    const std::string half(524288, 'x');
    serve_installer({half, half}, true, 400ms);
    auto e = scripted_env();
    e.timings.install_report_interval = 150ms;
    cancel_ollama_task();  // a stale cancel never stops a later install
    auto r = install_ollama("", e);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->running);
    EXPECT_EQ(verified.size(), 2 * half.size());
    EXPECT_TRUE(installer_seen);
    EXPECT_FALSE(saved_installer());
    EXPECT_TRUE(ollama.started());

    auto got = events.payloads();
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(
        got.front(),
        json({{"stage", "downloading_ollama"}, {"percent", 0.0}, {"detail", "Connecting to 127.0.0.1…"}}));
    const json* progress = second_half_report(got, "Downloading Ollama… 0.5 MB / 1.0 MB");
    ASSERT_TRUE(progress);
    EXPECT_GE((*progress)["percent"].get<double>(), 50.0);
    EXPECT_LT((*progress)["percent"].get<double>(), 52.0);
    auto tail = std::vector<json>(got.end() - 3, got.end());
    EXPECT_EQ(tail[0], json({{"stage", "installing_ollama"},
                             {"percent", nullptr},
                             {"detail", "Installing Ollama silently on your PC…"}}));
    EXPECT_EQ(tail[1], json({{"stage", "starting_ollama"},
                             {"percent", 95.0},
                             {"detail", "Starting local Ollama service…"}}));
    EXPECT_EQ(tail[2],
              json({{"stage", "done"}, {"percent", 100.0}, {"detail", "Ollama installed and running!"}}));
}

TEST_F(InstallFlow, ProgressWithoutDeclaredLengthAndFastDownloads) {
    const std::string half(524288, 'x');
    serve_installer({half, half}, false, 400ms);
    auto e = scripted_env();
    e.timings.install_report_interval = 150ms;
    ASSERT_TRUE(install_ollama("", e).ok());
    auto got = events.payloads();
    const json* progress = second_half_report(got, "Downloading Ollama… 0.5 MB");
    ASSERT_TRUE(progress);
    EXPECT_TRUE((*progress)["percent"].is_null());

    // Done within the report interval: nothing between connecting and installing.
    fs::remove_all(tmp.path() / "local");
    fs::remove(tmp.path() / "started.txt");
    test::ReactingEventSink fresh;
    serve_installer({"small", "installer"});
    auto quick = scripted_env();
    OllamaEnvironment quick_env{quick.http,         quick.folders, fresh,
                                quick.platform,     quick.timings, quick.default_endpoint,
                                quick.path_variable};
    ASSERT_TRUE(install_ollama("", quick_env).ok());
    EXPECT_EQ(stages(fresh.payloads()), (std::vector<std::string>{"downloading_ollama", "installing_ollama",
                                                                  "starting_ollama", "done"}));
}

TEST_F(InstallFlow, RefusesAnInstallerWithoutTheVendorsSignature) {
    serve_installer({"MZ not really"});
    signature_error = "it is signed by \"Someone Else\", not by the vendor";
    auto r = install_ollama("", scripted_env());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "Ollama installer failed verification: it is signed by \"Someone Else\", not by the vendor");
    EXPECT_FALSE(installer_seen);
    EXPECT_FALSE(saved_installer());
    EXPECT_EQ(stages(events.payloads()).back(), "installing_ollama");
}

TEST_F(InstallFlow, InstallerExitCodeIsReported) {
    serve_installer({"setup"});
    exit_code = 1;
    auto r = install_ollama("", scripted_env());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Ollama installer exited with status: exit code: 1");
    EXPECT_FALSE(saved_installer());
    EXPECT_EQ(stages(events.payloads()).back(), "installing_ollama");
    EXPECT_EQ(describe_exit_code(static_cast<int>(0xC0000005u)), "exit code: 0xc0000005");
}

TEST_F(InstallFlow, CancelWhileConnectingStopsAtTheFirstPiece) {
    serve_installer({"first", "second"}, true, 200ms);
    events.react = [](const json& e) {
        if (e["stage"] == "downloading_ollama") cancel_ollama_task();
    };
    auto r = install_ollama("", scripted_env());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Download cancelled by user.");
    EXPECT_EQ(events.raw().back(), R"({"stage":"cancelled","percent":null,"detail":"Download cancelled."})");
    EXPECT_EQ(stages(events.payloads()), (std::vector<std::string>{"downloading_ollama", "cancelled"}));
    EXPECT_FALSE(saved_installer());
    EXPECT_TRUE(verified.empty());
}

TEST_F(InstallFlow, DownloadFailureTexts) {
    auto e = scripted_env();
    serve_installer({"gone"}, true, 0ms, 404);
    EXPECT_EQ(install_ollama("", e).error(), "Download failed with HTTP 404 Not Found");

    ollama.on("/download/OllamaSetup.exe", [](const TestRequest&) {
        TestReply r;
        r.pieces = {"partial"};
        r.truncate = true;
        return r;
    });
    EXPECT_EQ(install_ollama("", e).error().rfind("Download interrupted: ", 0), 0u);

    e.platform.download_url = "http://127.0.0.1:1/download/OllamaSetup.exe";
    EXPECT_EQ(install_ollama("", e).error().rfind("Failed to download Ollama installer: ", 0), 0u);

    test::FailingForTimeout failing(*http, e.timings.installer_timeout);
    OllamaEnvironment no_client{failing,   e.folders,          e.events,       e.platform,
                                e.timings, e.default_endpoint, e.path_variable};
    EXPECT_EQ(install_ollama("", no_client).error(), "HTTP client error: no client today");

    fs::create_directories(tmp.path() / "tmp");
    fs::remove_all(tmp.path() / "tmp" / "Vorlane");
    std::ofstream(tmp.path() / "tmp" / "Vorlane") << "a file in the way";
    EXPECT_EQ(install_ollama("", e).error().rfind("Could not create temp folder: ", 0), 0u);
    EXPECT_TRUE(verified.empty());
}

// The Linux steps for real: the vendor's archive checked against its
// published SHA-256 and unpacked into the user's own folders by tar.
class LinuxInstall : public OllamaFixture {
protected:
    void SetUp() override {
        auto staging = tmp.path() / "staging";
        test::write_fake_ollama(staging / "bin" / "ollama", tmp.path() / "started.txt");
        fs::create_directories(staging / "lib" / "ollama");
        std::ofstream(staging / "lib" / "ollama" / "libggml.so") << "library";
        auto tar = find_on_path("tar");
        ASSERT_TRUE(tar);
        auto made = run_process(
            *tar, {"-czf", (tmp.path() / "archive.tgz").string(), "-C", staging.string(), "bin", "lib"});
        ASSERT_TRUE(made.ok() && made->exit_code == 0);
        archive = read_file(tmp.path() / "archive.tgz");
        ollama.on("/dl/ollama-linux-amd64.tgz",
                  [this](const TestRequest&) { return TestReply::json(200, archive); });
    }
    OllamaEnvironment linux_env() {
        auto e = env();
        e.platform.download_url = ollama.url() + "/dl/ollama-linux-amd64.tgz";
        e.platform.checksums_url = ollama.url() + "/dl/sha256sum.txt";
        return e;
    }
    void publish(const std::string& list) {
        ollama.on("/dl/sha256sum.txt", [list](const TestRequest&) { return TestReply::json(200, list); });
    }
    std::string archive;
};

TEST_F(LinuxInstall, VerifiedArchiveIsUnpackedIntoTheUsersFolders) {
    publish(std::string(64, '0') + "  ./ollama-linux-arm64.tgz\n" + sha256_hex(archive) +
            "  ./ollama-linux-amd64.tgz\n");
    auto r = install_ollama("", linux_env());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->running);
    EXPECT_EQ(r->exe_path, exe_in_programs().string());
    EXPECT_TRUE(fs::exists(tmp.path() / "programs" / "lib" / "ollama" / "libggml.so"));
    EXPECT_TRUE(ollama.started());
    EXPECT_FALSE(file_left(tmp.path() / "tmp", "ollama-linux-amd64.tgz"));
    EXPECT_EQ(stages(events.payloads()).back(), "done");
}

// The archive is unpacked from the file that was checked: a file put in its
// place by name after the check is never what tar reads.
TEST_F(LinuxInstall, WhatIsUnpackedIsTheFileThatWasChecked) {
    publish(sha256_hex(archive) + "  ollama-linux-amd64.tgz\n");
    auto e = linux_env();
    auto unpack = e.platform.install;
    e.platform.install = [&](const fs::path& file, const KnownFolders& user_folders) -> Result<int> {
        auto named = file_left(tmp.path() / "tmp", "ollama-linux-amd64.tgz");
        EXPECT_TRUE(named);
        if (named) {
            fs::remove(*named);
            std::ofstream(*named) << "not the vendor's archive";
        }
        return unpack(file, user_folders);
    };
    auto r = install_ollama("", e);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(fs::exists(tmp.path() / "programs" / "lib" / "ollama" / "libggml.so"));
    EXPECT_FALSE(file_left(tmp.path() / "tmp", "ollama-linux-amd64.tgz"));
}

// In a shared /tmp another account can make "Vorlane" first and plant a link
// where the download is written: a folder of someone else's, or a link, is
// refused and nothing is written through it; a folder of the user's own that
// others may read is made private.
TEST_F(LinuxInstall, ADownloadFolderPlantedByAnotherAccountIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another account needs root";
    publish(sha256_hex(archive) + "  ollama-linux-amd64.tgz\n");
    const fs::path temp = tmp.path() / "tmp";
    const fs::path planted = temp / "Vorlane";
    const fs::path victim = tmp.path() / "victim.txt";
    const fs::path elsewhere = tmp.path() / "elsewhere";
    for (bool as_link : {false, true}) {
        SCOPED_TRACE(as_link ? "link" : "foreign folder");
        fs::remove_all(temp);
        fs::create_directories(temp);
        std::ofstream(victim) << "the user's own file";
        fs::create_directories(elsewhere);
        fs::create_symlink(victim, elsewhere / "ollama-linux-amd64.tgz");
        if (as_link) {
            fs::create_directory_symlink(elsewhere, planted);
        } else {
            fs::rename(elsewhere, planted);
            ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
            fs::permissions(planted, fs::perms::all);
        }
        auto r = install_ollama("", linux_env());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().rfind("Could not create temp folder: ", 0), 0u) << r.error();
        EXPECT_EQ(read_file(victim), "the user's own file");
        EXPECT_FALSE(fs::exists(exe_in_programs()));
        fs::remove_all(elsewhere);
    }
    fs::remove(planted);
    fs::create_directories(planted);
    fs::permissions(planted, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    auto r = install_ollama("", linux_env());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(fs::status(planted).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(LinuxInstall, ArchiveNotMatchingThePublishedChecksumIsNeverUnpacked) {
    auto tampered = sha256_hex(archive + "x");
    for (const std::string& list : {tampered + "  ollama-linux-amd64.tgz\n", tampered + "  other.tgz\n"}) {
        publish(list);
        auto r = install_ollama("", linux_env());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().rfind("Ollama installer failed verification: ", 0), 0u) << r.error();
        EXPECT_FALSE(fs::exists(exe_in_programs()));
        EXPECT_FALSE(file_left(tmp.path() / "tmp", "ollama-linux-amd64.tgz"));
    }
    EXPECT_EQ(find_listed_checksum("ABC  x\n" + std::string(64, 'A') + " *x\n", "x"), std::string(64, 'a'));
}

}  // namespace
}  // namespace vorlane
