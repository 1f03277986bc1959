#include "ollama_setup/status.h"

#include <gtest/gtest.h>

#include "ollama_setup/progress.h"
#include "ollama_setup/sha256.h"
#include "ollama_test_support.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::OllamaFixture;
using test::TestReply;
using test::TestRequest;

TEST(OllamaRecords, PageAndHostForms) {
    OllamaStatus s{true, false, std::nullopt, {"a", "b"}};
    EXPECT_EQ(serialize_ollama_status(s),
              R"({"installed":true,"running":false,"exe_path":null,"installed_models":["a","b"]})");
    EXPECT_EQ(build_ollama_status_json(s).dump(),
              R"({"exe_path":null,"installed":true,"installed_models":["a","b"],"running":false})");
    EXPECT_EQ(serialize_ollama_progress({"done", 95.0, "x"}),
              R"({"stage":"done","percent":95.0,"detail":"x"})");
    EXPECT_EQ(serialize_ollama_progress({"s", 12.5, "d"}), R"({"stage":"s","percent":12.5,"detail":"d"})");
    EXPECT_EQ(serialize_ollama_progress({"s", std::nullopt, "d"}),
              R"({"stage":"s","percent":null,"detail":"d"})");
    EXPECT_EQ(serialize_ollama_progress({"s", std::nan(""), "d"}),
              R"({"stage":"s","percent":null,"detail":"d"})");
    EXPECT_EQ(build_ollama_progress_json({"s", 1.0, "d"}).dump(),
              R"({"detail":"d","percent":1.0,"stage":"s"})");
    EXPECT_EQ(megabytes_text(5242880, 1), "5.0");
    EXPECT_EQ(megabytes_text(104857600, 1), "100.0");
    EXPECT_EQ(megabytes_text(5242880, 0), "5");
    EXPECT_EQ(megabytes_text(1800000, 0), "2");
}

TEST(OllamaRecords, Sha256KnownDigests) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(OllamaPath, SplitsByPlatformRules) {
    EXPECT_EQ(split_path_list(R"(C:\a;"C:\b;c";;D:)", true),
              (std::vector<std::string>{R"(C:\a)", R"(C:\b;c)", "", "D:"}));
    EXPECT_EQ(split_path_list("/usr/bin::/bin", false), (std::vector<std::string>{"/usr/bin", "", "/bin"}));
    EXPECT_EQ(split_path_list("", false), (std::vector<std::string>{""}));
}

class OllamaStatusTest : public OllamaFixture {};

TEST_F(OllamaStatusTest, FindsTheUserInstallFirstThenPathInOrder) {
    auto first = tmp.path() / "p1";
    auto second = tmp.path() / "p2";
    test::write_fake_ollama(second / "ollama", tmp.path() / "unused");
    test::write_fake_ollama(first / "ollama", tmp.path() / "unused");
    path_variable = (tmp.path() / "missing").string() + ":" + first.string() + ":" + second.string();
    auto e = env();
    EXPECT_EQ(find_ollama_exe(e), first / "ollama");
    install_fake_exe();
    EXPECT_EQ(find_ollama_exe(e), exe_in_programs());
    path_variable.reset();
    fs::remove(exe_in_programs());
    EXPECT_FALSE(find_ollama_exe(e));
}

TEST_F(OllamaStatusTest, WindowsLayoutLooksUnderLocalAppData) {
    auto e = env();
    e.platform = windows_ollama_platform();
    auto exe = tmp.path() / "local" / "Programs" / "Ollama" / "ollama.exe";
    test::write_fake_ollama(exe, tmp.path() / "unused");
    EXPECT_EQ(find_ollama_exe(e), exe);
    folders.has_local = false;
    auto quoted = tmp.path() / "a;b";
    test::write_fake_ollama(quoted / "ollama.exe", tmp.path() / "unused");
    path_variable = "\"" + quoted.string() + "\"";
    EXPECT_EQ(find_ollama_exe(e), quoted / "ollama.exe");
}

TEST_F(OllamaStatusTest, ProbeReportsServerAndExecutable) {
    auto e = env();
    // Nothing installed, nothing answering.
    auto nothing = probe_ollama_status("http://127.0.0.1:1", e);
    EXPECT_FALSE(nothing.installed);
    EXPECT_FALSE(nothing.running);

    install_fake_exe();
    auto stopped = probe_ollama_status("http://127.0.0.1:1", e);
    EXPECT_TRUE(stopped.installed);
    EXPECT_FALSE(stopped.running);
    EXPECT_EQ(stopped.exe_path, exe_in_programs().string());
    EXPECT_TRUE(stopped.installed_models.empty());

    fs::remove(exe_in_programs());
    ollama.running = true;
    ollama.models = {"a", "b"};
    // Empty endpoint (also once its slashes are gone): the default address;
    // trailing slashes dropped.
    for (const std::string& endpoint : {std::string("  "), std::string(" // "), ollama.url() + "//"}) {
        auto up = probe_ollama_status(endpoint, e);
        EXPECT_TRUE(up.installed);
        EXPECT_TRUE(up.running);
        EXPECT_FALSE(up.exe_path);
        EXPECT_EQ(up.installed_models, (std::vector<std::string>{"a", "b"}));
    }
    EXPECT_EQ(ollama.requests().back().target, "/api/tags");
}

TEST_F(OllamaStatusTest, ProbeReadsTheModelListLeniently) {
    auto e = env();
    struct Case {
        int status;
        std::string body;
        bool running;
        std::vector<std::string> models;
    } cases[] = {
        {500, R"({"models":[{"name":"a"}]})", false, {}},
        {200, "not json", true, {}},
        {200, R"({"other":1})", true, {}},
        {200, R"({"models":[{"name":"a"},{"size":3},{"name":7},"x",{"name":"b"}]})", true, {"a", "b"}},
    };
    for (const auto& c : cases) {
        ollama.on("/api/tags", [&](const TestRequest&) { return TestReply::json(c.status, c.body); });
        auto s = probe_ollama_status("", e);
        EXPECT_EQ(s.running, c.running) << c.body;
        EXPECT_EQ(s.installed, c.running);
        EXPECT_EQ(s.installed_models, c.models);
    }
}

TEST_F(OllamaStatusTest, ProbeGivesUpAfterItsTimeOut) {
    auto e = env();
    e.timings.status_timeout = 300ms;
    ollama.on("/api/tags", [](const TestRequest&) {
        auto r = TestReply::json(200, R"({"models":[]})");
        r.delay_before_head = 3s;
        return r;
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(probe_ollama_status("", e).running);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(OllamaStatusTest, StartDoesNothingWhenRunningAndFailsWhenNotInstalled) {
    auto e = env();
    auto missing = start_ollama_service("", e);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Ollama is not installed yet. Click Download & Install Ollama first.");

    install_fake_exe();
    ollama.running = true;
    auto running = start_ollama_service("", e);
    ASSERT_TRUE(running.ok());
    EXPECT_TRUE(running->running);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(ollama.started());
}

TEST_F(OllamaStatusTest, StartRunsServeDetachedAndWaitsForTheServer) {
    install_fake_exe();
    auto e = env();
    auto started = start_ollama_service("", e);
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_TRUE(started->running);
    EXPECT_TRUE(started->installed);
    std::ifstream marker(tmp.path() / "started.txt");
    std::string args;
    std::getline(marker, args);
    EXPECT_EQ(args, "serve");
}

TEST_F(OllamaStatusTest, StartFindsTheExecutableOnPath) {
    auto bin = tmp.path() / "path-bin";
    test::write_fake_ollama(bin / "ollama", tmp.path() / "started.txt");
    path_variable = "/nonexistent:" + bin.string();
    auto started = start_ollama_service(ollama.url() + "/", env());
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_EQ(started->exe_path, (bin / "ollama").string());
    EXPECT_TRUE(ollama.started());
}

TEST_F(OllamaStatusTest, StartReportsAServerThatNeverAnswers) {
    install_fake_exe();
    auto e = env();
    e.timings.start_polls = 3;
    ollama.on("/api/tags", [](const TestRequest&) { return TestReply::json(503, "no"); });
    auto r = start_ollama_service("", e);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Ollama started but did not respond on 127.0.0.1:11434 in time.");
    EXPECT_EQ(ollama.requests_to("/api/tags").size(), 4u);
}

TEST_F(OllamaStatusTest, StartReportsAnExecutableThatCannotRun) {
    fs::create_directories(exe_in_programs().parent_path());
    std::ofstream(exe_in_programs()) << "not a program";
    fs::permissions(exe_in_programs(), fs::perms::owner_read);
    auto r = start_ollama_service("", env());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Failed to start Ollama: ", 0), 0u) << r.error();
}

}  // namespace
}  // namespace vorlane
