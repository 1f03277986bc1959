#include "ai_context/providers.h"

#include <gtest/gtest.h>

#include "ai_test_support.h"
#include "platform/fake/fake_http.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using test::FakeAiServer;
using test::TestReply;
using test::TestRequest;

class Providers : public ::testing::Test {
protected:
    Result<std::string> ask(const std::string& prompt = "p") {
        AiTransport t{*http, server.endpoints(), timeout};
        return ask_ai_provider(settings, prompt, t);
    }
    std::unique_ptr<HttpClientFactory> http = make_system_http_client_factory();
    FakeAiServer server;
    AppSettings settings;
    std::chrono::milliseconds timeout = 3000ms;
};

TEST_F(Providers, OllamaSendsTheGenerateRequestAndReadsTheResponse) {
    settings.ai_provider = "ollama";
    settings.ai_endpoint = " " + server.url() + "// ";
    settings.ai_model = "  ";
    server.on("/api/generate", 200, R"({"response":"{\"a\":1}","done":true})");
    auto r = ask("say \"hi\"");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), R"({"a":1})");
    auto req = server.requests().at(0);
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.headers["content-type"], "application/json");
    EXPECT_EQ(req.body, R"({"format":"json","model":"llama3.2:1b","prompt":"say \"hi\"","stream":false})");
}

TEST_F(Providers, OllamaEmptyEndpointUsesTheLocalAddress) {
    settings.ai_provider = "ollama";
    server.on("/local/api/generate", 200, R"({"response":""})");
    for (const char* endpoint : {"  ", " / "}) {
        settings.ai_endpoint = endpoint;
        auto r = ask();
        ASSERT_TRUE(r.ok()) << endpoint << ": " << r.error();
        EXPECT_EQ(r.value(), "");
    }
}

TEST_F(Providers, OllamaMissingModelFallsBackToTheFirstInstalledOne) {
    settings.ai_provider = "ollama";
    settings.ai_endpoint = server.url();
    settings.ai_model = "big:70b";
    server.on("/api/generate", [](const TestRequest& req) {
        if (req.body.find("\"model\":\"big:70b\"") != std::string::npos) return TestReply::json(404, "{}");
        return TestReply::json(200, R"({"response":"from qwen"})");
    });
    server.on("/api/tags", 200, R"({"models":[{"name":"qwen:0.5b"},{"name":"other"}]})");
    auto r = ask();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), "from qwen");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[1].method, "GET");
    EXPECT_EQ(reqs[1].target, "/api/tags");
    EXPECT_NE(reqs[2].body.find("\"model\":\"qwen:0.5b\""), std::string::npos);
}

TEST_F(Providers, OllamaFailureTexts) {
    settings.ai_provider = "ollama";
    settings.ai_endpoint = server.url();
    settings.ai_model = "m";
    struct Case {
        int generate_status;
        std::string generate_body;
        int tags_status;
        std::string tags_body;
        std::string expected;
    } cases[] = {
        {404, "{}", 200, R"({"models":[]})",
         "Model 'm' is not downloaded yet. Open Dashboard → Context AI to download a local model."},
        {404, "{}", 200, R"({"models":[{"size":1}]})",
         "Model 'm' is not downloaded yet. Open Dashboard → Context AI to download a local model."},
        {404, "{}", 200, "not json",
         "Model 'm' is not downloaded yet. Open Dashboard → Context AI to download it."},
        {404, "{}", 500, R"({"models":[{"name":"m"}]})",
         "Model 'm' is not downloaded yet. Open Dashboard → Context AI to download it."},
        {500, "oops", 200, "{}", "Local Ollama returned an error (500). Check Dashboard → Context AI."},
        {200, "not json", 200, "{}", "Unexpected response from local Ollama."},
        {200, R"({"response":5})", 200, "{}", "Empty response from local Ollama."},
    };
    for (const auto& c : cases) {
        server.on("/api/generate", c.generate_status, c.generate_body);
        server.on("/api/tags", c.tags_status, c.tags_body);
        auto r = ask();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.expected);
    }
}

TEST_F(Providers, OllamaNotRunningOrTooSlowCountsAsNotRunning) {
    settings.ai_provider = "ollama";
    settings.ai_endpoint = "http://127.0.0.1:1";
    auto refused = ask();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Local Ollama is not running. Open Dashboard → Context AI and click Start Ollama Service.");

    timeout = 300ms;
    settings.ai_endpoint = server.url();
    server.on("/api/generate", [](const TestRequest&) {
        auto r = TestReply::json(200, R"({"response":"late"})");
        r.delay_before_head = 2s;
        return r;
    });
    auto slow = ask();
    ASSERT_FALSE(slow.ok());
    EXPECT_EQ(slow.error(), refused.error());

    // The model is missing and the repeat with the installed one is not answered.
    settings.ai_model = "big:70b";
    server.on("/api/tags", 200, R"({"models":[{"name":"tiny"}]})");
    server.on("/api/generate", [](const TestRequest& req) {
        if (req.body.find("\"model\":\"big:70b\"") != std::string::npos) return TestReply::json(404, "{}");
        auto r = TestReply::json(200, R"({"response":"late"})");
        r.delay_before_head = 2s;
        return r;
    });
    auto repeat = ask();
    ASSERT_FALSE(repeat.ok());
    EXPECT_EQ(repeat.error(), "Could not reach local Ollama service.");

    // The head in time, the body too late: the answer is unreadable.
    server.on("/api/generate", [](const TestRequest&) {
        TestReply r;
        r.pieces = {R"({"response":)", R"("late"})"};
        r.gap_between_pieces = 2s;
        return r;
    });
    auto slow_body = ask();
    ASSERT_FALSE(slow_body.ok());
    EXPECT_EQ(slow_body.error(), "Unexpected response from local Ollama.");
}

TEST_F(Providers, OpenAiCompatibleRequestShapeAndAddress) {
    settings.ai_provider = "openai";
    settings.ai_api_key = "  sk-test  ";
    settings.ai_endpoint = server.url() + "/custom//";
    server.on("/custom/chat/completions", 200, R"({"choices":[{"message":{"content":"answer"}}]})");
    auto r = ask("the prompt");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), "answer");
    auto req = server.requests().at(0);
    EXPECT_EQ(req.headers["authorization"], "Bearer sk-test");
    // The settings default model goes out unchanged.
    EXPECT_EQ(req.body, R"({"messages":[{"content":"Respond with valid JSON only.","role":"system"},)"
                        R"({"content":"the prompt","role":"user"}],"model":"gemini-2.5-flash",)"
                        R"("response_format":{"type":"json_object"},"temperature":0.2})");
}

TEST_F(Providers, OpenAiCompatiblePresetsAndDefaultModels) {
    settings.ai_api_key = "k";
    settings.ai_model = "";
    settings.ai_endpoint = kDefaultOllamaEndpoint;  // holds 11434: the preset is used
    struct Case {
        const char* provider;
        const char* path;
        const char* model;
    } cases[] = {{"groq", "/groq/openai/v1/chat/completions", "llama-3.1-8b-instant"},
                 {"grok", "/xai/v1/chat/completions", "grok-2-latest"},
                 {"openai", "/openai/v1/chat/completions", "gpt-4o-mini"}};
    for (const auto& c : cases) {
        settings.ai_provider = c.provider;
        server.on(c.path, 200, R"({"choices":[{"message":{"content":"ok"}}]})");
        auto r = ask();
        ASSERT_TRUE(r.ok()) << c.provider << ": " << r.error();
        EXPECT_NE(server.requests().back().body.find(std::string("\"model\":\"") + c.model + "\""),
                  std::string::npos);
    }
}

TEST_F(Providers, OpenAiCompatibleFailureTexts) {
    settings.ai_provider = "openai";
    settings.ai_api_key = "sk-live-secret";
    settings.ai_endpoint = server.url();
    struct Case {
        int status;
        std::string body;
        std::string expected_prefix;
    } cases[] = {
        {429, R"({"error":{"message":"slow down"}})",
         R"(API error (429 Too Many Requests): {"error":{"message":"slow down"}})"},
        {401, "bad \xFF key", "API error (401 Unauthorized): bad \xEF\xBF\xBD key"},
        {401, "Incorrect API key provided: sk-live-secret.",
         "API error (401 Unauthorized): Incorrect API key provided: [redacted]."},
        {200, "not json", "Invalid API JSON: "},
        {200, R"({"choices":[]})", "Empty response from OpenAI-compatible API"},
        {200, R"({"choices":[{"message":{"content":null}}]})", "Empty response from OpenAI-compatible API"},
    };
    for (const auto& c : cases) {
        server.on("/chat/completions", c.status, c.body);
        auto r = ask();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().substr(0, c.expected_prefix.size()), c.expected_prefix);
        if (c.expected_prefix.back() != ' ') {
            EXPECT_EQ(r.error(), c.expected_prefix);
        }
    }
    settings.ai_endpoint = "http://127.0.0.1:1";
    auto refused = ask();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rfind("OpenAI-compatible request failed: ", 0), 0u) << refused.error();
    EXPECT_EQ(refused.error().find("sk-live-secret"), std::string::npos);

    // The key pasted into the address field: the client's description names it.
    settings.ai_endpoint = "http://sk-live-secret.invalid";
    auto pasted = ask();
    ASSERT_FALSE(pasted.ok());
    EXPECT_EQ(pasted.error().rfind("OpenAI-compatible request failed: ", 0), 0u) << pasted.error();
    EXPECT_EQ(pasted.error().find("sk-live-secret"), std::string::npos) << pasted.error();
}

// A hostile or broken service cannot make us hold an endless body: past the
// bound the answer is refused with a clear text, declared length or not.
TEST_F(Providers, OversizedBodiesAreRefusedUnread) {
    settings.ai_provider = "openai";
    settings.ai_api_key = "k";
    settings.ai_endpoint = server.url();
    const std::string big(8 * 1024 * 1024, 'x');
    for (bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared length" : "chunked");
        server.on("/chat/completions", [&](const TestRequest&) {
            TestReply reply = TestReply::json(500, big);
            reply.declare_length = declared;
            return reply;
        });
        EXPECT_EQ(ask().error(),
                  "API error (500 Internal Server Error): (the response body is larger than 64 KiB)");
        server.on("/chat/completions", [&](const TestRequest&) {
            TestReply reply = TestReply::json(200, big);
            reply.declare_length = declared;
            return reply;
        });
        EXPECT_EQ(ask().error(), "Invalid API JSON: the response body is larger than 4 MiB");
    }
    // An answer within the bound still reads whole.
    const std::string answer =
        R"({"choices":[{"message":{"content":")" + std::string(3 * 1024 * 1024, 'a') + R"("}}]})";
    server.on("/chat/completions", 200, answer);
    auto r = ask();
    ASSERT_TRUE(r.ok()) << r.error().substr(0, 200);
    EXPECT_EQ(r.value().size(), 3u * 1024 * 1024);
}

// Services quote a refused key inside their JSON error, escaped as JSON does.
TEST_F(Providers, KeysEchoedJsonEscapedAreRedactedToo) {
    settings.ai_provider = "openai";
    settings.ai_api_key =
        "sk-\xC3\xBC"
        "ber/\xF0\x9F\x94\x91";
    settings.ai_endpoint = server.url();
    for (const char* echoed : {R"(sk-\u00fcber/\ud83d\udd11)", R"(sk-\u00FCber\/\uD83D\uDD11)",
                               "sk-\xC3\xBC"
                               "ber\\/\xF0\x9F\x94\x91"}) {
        server.on("/chat/completions", 401, std::string(R"({"error":"invalid key )") + echoed + "\"}");
        EXPECT_EQ(ask().error(), R"(API error (401 Unauthorized): {"error":"invalid key [redacted]"})")
            << echoed;
    }
}

TEST_F(Providers, MissingKeysSendNothing) {
    settings.ai_api_key = " \t ";
    settings.ai_endpoint = server.url();
    settings.ai_provider = "openai";
    EXPECT_EQ(ask().error(), "API key is missing. Add it in Dashboard → Context AI.");
    settings.ai_provider = "gemini";
    EXPECT_EQ(ask().error(), "Gemini API key is missing. Add it in Dashboard → Context AI.");
    EXPECT_TRUE(server.requests().empty());
}

// A key that holds a line break (a legacy plain key stored before keys were
// checked) would add a header of its own: nothing is sent.
TEST_F(Providers, KeysWithControlCharactersSendNothing) {
    settings.ai_api_key = "sk-line\r\nX-Injected: yes";
    settings.ai_endpoint = server.url();
    for (const char* provider : {"openai", "gemini"}) {
        settings.ai_provider = provider;
        EXPECT_EQ(ask().error(), "The API key must not contain control characters such as line breaks.");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Providers, GeminiKeyTravelsInAHeaderAndTheEndpointIsIgnored) {
    settings.ai_provider = "gemini";
    settings.ai_api_key = " g-key ";
    settings.ai_endpoint = "http://127.0.0.1:1";
    settings.ai_model = " gemini-pro ";
    server.on("/gemini/v1beta/models/gemini-pro:generateContent", 200,
              R"({"candidates":[{"content":{"parts":[{"text":"hello"}]}}]})");
    auto r = ask("q");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), "hello");
    auto req = server.requests().at(0);
    EXPECT_EQ(req.headers["x-goog-api-key"], "g-key");
    EXPECT_EQ(req.target.find("g-key"), std::string::npos);
    EXPECT_EQ(
        req.body,
        R"({"contents":[{"parts":[{"text":"q"}]}],"generationConfig":{"responseMimeType":"application/json","temperature":0.2}})");
}

TEST_F(Providers, GeminiFailureTexts) {
    settings.ai_provider = "gemini";
    settings.ai_api_key = "k";
    settings.ai_model = "";
    const std::string path = "/gemini/v1beta/models/gemini-2.5-flash:generateContent";
    settings.ai_api_key = "g-secret";
    server.on(path, 403, "API key g-secret not valid");
    EXPECT_EQ(ask().error(), "Gemini API error (403 Forbidden): API key [redacted] not valid");
    server.on(path, 200, "{");
    EXPECT_EQ(ask().error().rfind("Invalid Gemini JSON response: ", 0), 0u);
    server.on(path, 200, R"({"candidates":[{"content":{"parts":[]}}]})");
    EXPECT_EQ(ask().error(), "Empty response from Gemini");
}

TEST_F(Providers, UnknownProviderAndClientFailure) {
    settings.ai_provider = "Ollama";
    EXPECT_EQ(ask().error(), "Unsupported AI provider: Ollama");
    test::FailingHttpFactory failing;
    AiTransport t{failing, server.endpoints(), timeout};
    EXPECT_EQ(ask_ai_provider(settings, "p", t).error(), "HTTP client error: boom");
}

}  // namespace
}  // namespace vorlane

namespace vorlane {
namespace {

TEST(ProviderClient, OneClientWithTheTwentySecondTimeOutServesAllThreeRequests) {
    FakeHttpClientFactory http;
    const std::string base = kDefaultOllamaEndpoint;
    http.on("POST", base + "/api/generate", FakeHttpReply::with(404, {"{}"}));
    http.on("GET", base + "/api/tags", FakeHttpReply::with(200, {R"({"models":[{"name":"tiny"}]})"}));
    AppSettings settings;
    settings.ai_provider = "ollama";
    settings.ai_endpoint = "";
    auto r = ask_ai_provider(settings, "p", AiTransport{http});
    EXPECT_EQ(r.error(), "Model 'tiny' is not downloaded yet. Open Dashboard → Context AI to download it.");
    ASSERT_EQ(http.clients_built().size(), 1u);
    EXPECT_EQ(http.clients_built()[0].timeout, std::chrono::milliseconds(20000));
    EXPECT_EQ(http.clients_built()[0].max_redirects, 10);
    EXPECT_EQ(http.requests().size(), 3u);
}

}  // namespace
}  // namespace vorlane
