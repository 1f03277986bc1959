#include "ollama_setup/models.h"

#include <gtest/gtest.h>

#include <thread>

#include "ollama_setup/progress.h"
#include "ollama_test_support.h"
#include "platform/fake/fake_http.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;
using test::OllamaFixture;
using test::TestReply;
using test::TestRequest;

json progress(const char* stage, json percent, const std::string& detail) {
    return json{{"stage", stage}, {"percent", percent}, {"detail", detail}};
}

class ModelPull : public OllamaFixture {
protected:
    void SetUp() override { ollama.running = true; }
    void stream(std::vector<std::string> pieces, std::chrono::milliseconds gap = 0ms, bool truncate = false) {
        ollama.on("/api/pull", [=](const TestRequest&) {
            TestReply r;
            r.declare_length = false;
            r.pieces = pieces;
            r.gap_between_pieces = gap;
            r.truncate = truncate;
            return r;
        });
    }
    OllamaEnvironment fast_env() {
        auto e = env();
        e.timings.pull_report_interval = 100ms;
        return e;
    }
};

TEST_F(ModelPull, StreamsReportsAndAnswersTheFreshStatus) {
    stream({"{\"status\":\"pulling manifest\"}\n", "{\"status\":\"downloading\",\"completed\":5242880,",
            "\"total\":10485760}\n\n   \nnot json\n",
            "{\"status\":\"verifying\",\"completed\":1.5,\"total\":10}\n", "{\"completed\":3,\"total\":0}\n",
            "{\"status\":\"success\"}\n{\"status\":\"unterminated\"}"},
           250ms);
    ollama.models = {"llama3.2:1b", "qwen2:0.5b"};
    // The first line comes at once after the request: within the report
    // interval, so it is not reported.
    auto r = pull_ollama_model(ollama.url() + "/", "  qwen2:0.5b ", fast_env());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->installed_models, (std::vector<std::string>{"llama3.2:1b", "qwen2:0.5b"}));
    EXPECT_EQ(ollama.requests_to("/api/pull").at(0).body, R"({"name":"qwen2:0.5b","stream":true})");
    EXPECT_EQ(events.payloads(), (std::vector<json>{
                                     progress("pulling_model", 0.0, "Pulling qwen2:0.5b…"),
                                     progress("pulling_model", 50.0, "downloading (5 MB / 10 MB)"),
                                     progress("pulling_model", nullptr, "verifying"),
                                     progress("pulling_model", nullptr, "Downloading…"),
                                     progress("pulling_model", nullptr, "success"),
                                     progress("done", 100.0, "qwen2:0.5b is ready offline!"),
                                 }));
}

TEST_F(ModelPull, QuickLinesAreThrottledButSuccessAlwaysReported) {
    stream({"{\"status\":\"a\"}\n{\"status\":\"b\"}\n{\"status\":\"success\"}\n"});
    ASSERT_TRUE(pull_ollama_model("", "m", env()).ok());
    EXPECT_EQ(events.payloads(), (std::vector<json>{progress("pulling_model", 0.0, "Pulling m…"),
                                                    progress("pulling_model", nullptr, "success"),
                                                    progress("done", 100.0, "m is ready offline!")}));
}

// Only the current progress line is held: a stream that never ends its line
// is refused instead of growing without bound.
TEST_F(ModelPull, AnEndlessProgressLineIsRefused) {
    stream({"{\"status\":\"a\"}\n", std::string(600 * 1024, 'x'), std::string(600 * 1024, 'x')});
    auto r = pull_ollama_model("", "m", env());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Model download stream error: a progress line is longer than 1 MiB");
}

TEST_F(ModelPull, ErrorLineEndsThePull) {
    stream({"{\"error\":\"pull model manifest: file does not exist\"}\n{\"status\":\"success\"}\n"});
    auto r = pull_ollama_model("", "nope", env());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Ollama error: pull model manifest: file does not exist");
    EXPECT_EQ(events.payloads().back(),
              progress("error", nullptr, "pull model manifest: file does not exist"));
}

TEST_F(ModelPull, CancelBetweenPiecesAbandonsTheStream) {
    stream({"{\"status\":\"one\"}\n", "{\"status\":\"two\"}\n", "{\"status\":\"success\"}\n"}, 300ms);
    events.react = [](const json& e) {
        if (e["detail"] == "two") cancel_ollama_task();
    };
    auto r = pull_ollama_model("", "m", fast_env());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Model download cancelled by user.");
    EXPECT_EQ(events.payloads().back(), progress("cancelled", nullptr, "Cancelled download of m."));
    EXPECT_EQ(events.payloads().size(), 3u);
}

// The flag was read only when a piece arrived: a cancel in a stalled stream
// waited for the next piece. It now ends the pull within a moment.
TEST_F(ModelPull, CancelEndsAStalledStreamAtOnce) {
    stream({"{\"status\":\"one\"}\n", "{\"status\":\"success\"}\n"}, 5000ms);
    std::thread canceller;
    std::chrono::steady_clock::time_point cancelled_at;
    events.react = [&](const json& e) {
        if (e["detail"] != "Pulling m…") return;
        canceller = std::thread([&] {
            std::this_thread::sleep_for(300ms);
            cancelled_at = std::chrono::steady_clock::now();
            cancel_ollama_task();
        });
    };
    auto r = pull_ollama_model("", "m", fast_env());
    const auto answered = std::chrono::steady_clock::now();
    canceller.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Model download cancelled by user.");
    EXPECT_EQ(events.payloads().back(), progress("cancelled", nullptr, "Cancelled download of m."));
    // Generous: the stall lasts five seconds, the cancel needs about 100 ms.
    EXPECT_LT(answered - cancelled_at, 1500ms);
}

// A cancel that comes after the last piece, before the stream ends, was
// answered "m is ready offline!".
TEST_F(ModelPull, ACancelledPullNeverReportsSuccess) {
    stream({"{\"status\":\"success\"}\n"});
    events.react = [](const json& e) {
        if (e["detail"] == "success") cancel_ollama_task();
    };
    auto r = pull_ollama_model("", "m", fast_env());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Model download cancelled by user.");
    for (const auto& e : events.payloads()) EXPECT_NE(e["stage"], "done");
    EXPECT_EQ(events.payloads().back(), progress("cancelled", nullptr, "Cancelled download of m."));
}

TEST_F(ModelPull, FailureTexts) {
    auto empty = pull_ollama_model("", "   ", env());
    EXPECT_EQ(empty.error(), "Model name cannot be empty.");
    EXPECT_TRUE(ollama.requests().empty());
    EXPECT_TRUE(events.payloads().empty());

    ollama.on("/api/pull",
              [](const TestRequest&) { return TestReply::json(500, R"({"error":"disk full"})"); });
    EXPECT_EQ(pull_ollama_model("", "m", env()).error(),
              R"(Ollama pull failed (500 Internal Server Error): {"error":"disk full"})");

    stream({"{\"status\":\"a\"}\n"}, 0ms, true);
    EXPECT_EQ(pull_ollama_model("", "m", env()).error().rfind("Model download stream error: ", 0), 0u);

    auto e = env();
    e.timings.pull_timeout = 300ms;
    stream({"{\"status\":\"a\"}\n", "{\"status\":\"b\"}\n"}, 2s);
    EXPECT_EQ(pull_ollama_model("", "m", e).error().rfind("Model download stream error: ", 0), 0u);

    test::FailingForTimeout failing(*http, env().timings.pull_timeout);
    auto base = env();
    OllamaEnvironment no_client{failing,      base.folders,          base.events,       base.platform,
                                base.timings, base.default_endpoint, base.path_variable};
    EXPECT_EQ(pull_ollama_model("", "m", no_client).error(), "HTTP client error: no client today");
}

TEST_F(ModelPull, StoppedServerIsStartedFirst) {
    ollama.running = false;
    install_fake_exe();
    stream({"{\"status\":\"success\"}\n"});
    auto r = pull_ollama_model("", "m", env());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(ollama.started());
    EXPECT_EQ(events.payloads().front(), progress("starting_ollama", nullptr, "Starting Ollama service…"));

    fs::remove(exe_in_programs());
    fs::remove(tmp.path() / "started.txt");
    EXPECT_EQ(pull_ollama_model("", "m", env()).error(),
              "Ollama is not installed yet. Click Download & Install Ollama first.");
}

TEST_F(ModelPull, DeleteSendsTheNameAndAnswersTheFreshStatus) {
    ollama.running = true;
    ollama.on("/api/delete", [](const TestRequest& req) {
        if (req.body == R"({"name":"gone"})")
            return TestReply::json(404, R"({"error":"model 'gone' not found"})");
        return TestReply::json(200, "");
    });
    auto r = delete_ollama_model("", " m ", env());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->running);
    auto sent = ollama.requests_to("/api/delete").at(0);
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.body, R"({"name":"m"})");
    EXPECT_EQ(sent.headers["content-type"], "application/json");

    EXPECT_EQ(delete_ollama_model("", "gone", env()).error(),
              R"(Could not remove model (404 Not Found): {"error":"model 'gone' not found"})");
    EXPECT_EQ(delete_ollama_model("", "  ", env()).error(), "Model name cannot be empty.");
    EXPECT_EQ(
        delete_ollama_model("http://127.0.0.1:1", "m", env()).error().rfind("Failed to contact Ollama: ", 0),
        0u);
    EXPECT_TRUE(events.payloads().empty());
}

}  // namespace
}  // namespace vorlane

namespace vorlane {
namespace {

TEST(OllamaClients, EachRequestGetsItsOwnClientAndTimeOut) {
    FakeHttpClientFactory http;
    test::TempDir tmp;
    test::TestFolders folders(tmp.path());
    RecordingEventSink events;
    OllamaEnvironment env{http, folders, events};
    env.path_variable = [] { return std::optional<std::string>(); };
    const std::string base = kDefaultOllamaEndpoint;
    http.on("GET", base + "/api/tags", FakeHttpReply::with(200, {R"({"models":[]})"}));
    http.on("POST", base + "/api/pull", FakeHttpReply::with(200, {"{\"status\":\"success\"}\n"}));
    http.on("DELETE", base + "/api/delete", FakeHttpReply::with(200, {}));

    ASSERT_TRUE(pull_ollama_model("", "m", env).ok());
    ASSERT_TRUE(delete_ollama_model("", "m", env).ok());
    std::vector<long long> timeouts;
    for (const auto& c : http.clients_built()) timeouts.push_back(c.timeout.count());
    // probe, pull, probe; delete, probe
    EXPECT_EQ(timeouts, (std::vector<long long>{2000, 1800000, 2000, 30000, 2000}));
}

}  // namespace
}  // namespace vorlane
