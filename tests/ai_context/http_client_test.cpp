// The system HTTP adapter against the project's loopback server.

#include "platform/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/test_http_server.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using test::TestHttpServer;
using test::TestReply;
using test::TestRequest;

std::unique_ptr<HttpClient> client(std::chrono::milliseconds timeout = 5000ms, int redirects = 10) {
    HttpClientOptions o;
    o.timeout = timeout;
    o.max_redirects = redirects;
    auto c = make_system_http_client_factory()->create(o);
    EXPECT_TRUE(c.ok());
    return std::move(c.value());
}

std::vector<std::string> pieces_of(HttpResponse& r, std::string* error = nullptr) {
    std::vector<std::string> out;
    for (;;) {
        auto p = r.next_piece();
        if (!p) {
            if (error) *error = p.error();
            return out;
        }
        if (!p.value()) return out;
        out.push_back(*p.value());
    }
}

TEST(HttpClient, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
    TestHttpServer server([](const TestRequest&) { return TestReply::json(201, R"({"ok":true})"); });
    for (const char* method : {"POST", "DELETE"}) {
        HttpRequest req;
        req.method = method;
        req.url = server.base_url() + "/api/x?y=1";
        req.headers.push_back({"Content-Type", "application/json"});
        req.body = R"({"name":"m"})";
        auto r = client()->send(req);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r.value()->status(), 201);
        EXPECT_EQ(r.value()->content_length(), 11u);
        std::string body;
        for (auto& p : pieces_of(*r.value())) body += p;
        EXPECT_EQ(body, R"({"ok":true})");
    }
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[1].method, "DELETE");
    EXPECT_EQ(seen[1].target, "/api/x?y=1");
    EXPECT_EQ(seen[1].body, R"({"name":"m"})");
    EXPECT_EQ(seen[1].headers["content-type"], "application/json");
}

TEST(HttpClient, StreamsPiecesAsTheyArriveWithoutDeclaredLength) {
    TestHttpServer server([](const TestRequest&) {
        TestReply r;
        r.declare_length = false;
        r.pieces = {"one\n", "two\n", "three\n"};
        r.gap_between_pieces = 100ms;
        return r;
    });
    auto r = client()->send({"GET", server.base_url() + "/s", {}, {}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r.value()->content_length());
    EXPECT_EQ(pieces_of(*r.value()), (std::vector<std::string>{"one\n", "two\n", "three\n"}));
}

TEST(HttpClient, FollowsRedirectsAndReportsTheFinalHead) {
    TestHttpServer server([](const TestRequest& req) {
        if (req.target == "/start") {
            TestReply r;
            r.status = 302;
            r.headers.push_back({"Location", "/final"});
            return r;
        }
        return TestReply::json(200, "done");
    });
    auto r = client()->send({"GET", server.base_url() + "/start", {}, {}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value()->status(), 200);
    EXPECT_EQ(pieces_of(*r.value()), std::vector<std::string>{"done"});

    auto not_followed = client(5000ms, 0)->send({"GET", server.base_url() + "/start", {}, {}});
    ASSERT_TRUE(not_followed.ok());
    EXPECT_EQ(not_followed.value()->status(), 302);
}

TEST(HttpClient, TimeOutCoversTheHeadAndTheBody) {
    TestHttpServer server([](const TestRequest& req) {
        TestReply r;
        if (req.target == "/slow-head") r.delay_before_head = 3s;
        r.pieces = {"a", "b"};
        r.gap_between_pieces = 3s;
        return r;
    });
    auto start = std::chrono::steady_clock::now();
    auto head = client(300ms)->send({"GET", server.base_url() + "/slow-head", {}, {}});
    EXPECT_FALSE(head.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

    auto body = client(400ms)->send({"GET", server.base_url() + "/slow-body", {}, {}});
    ASSERT_TRUE(body.ok()) << body.error();
    std::string error;
    auto got = pieces_of(*body.value(), &error);
    EXPECT_EQ(got, std::vector<std::string>{"a"});
    EXPECT_FALSE(error.empty());
}

TEST(HttpClient, TruncatedBodyAndRefusedConnectionAreFailures) {
    TestHttpServer server([](const TestRequest&) {
        TestReply r;
        r.pieces = {"partial"};
        r.truncate = true;
        return r;
    });
    auto r = client()->send({"GET", server.base_url() + "/t", {}, {}});
    ASSERT_TRUE(r.ok());
    std::string error;
    pieces_of(*r.value(), &error);
    EXPECT_FALSE(error.empty());

    int port = 0;
    {
        TestHttpServer gone([](const TestRequest&) { return TestReply{}; });
        port = gone.port();
    }
    auto refused = client()->send({"GET", "http://127.0.0.1:" + std::to_string(port) + "/", {}, {}});
    EXPECT_FALSE(refused.ok());
    auto invalid = client()->send({"GET", "not a url", {}, {}});
    EXPECT_FALSE(invalid.ok());
}

// A cancel ends a request within a moment whether the peer stalls before its
// head or in the middle of the body.
TEST(HttpClient, CancelEndsAStalledRequestAtOnce) {
    TestHttpServer server([](const TestRequest& req) {
        TestReply r;
        r.declare_length = false;
        r.pieces = {"first", "second"};
        if (req.target == "/head")
            r.delay_before_head = 5000ms;
        else
            r.gap_between_pieces = 5000ms;
        return r;
    });
    std::atomic<bool> cancel{false};
    HttpClientOptions o;
    o.timeout = 20000ms;
    o.cancel = &cancel;
    auto c = make_system_http_client_factory()->create(o);
    ASSERT_TRUE(c.ok());
    auto cancel_soon = [&] {
        return std::thread([&] {
            std::this_thread::sleep_for(300ms);
            cancel = true;
        });
    };

    auto started = std::chrono::steady_clock::now();
    std::thread canceller = cancel_soon();
    auto head = c.value()->send({"GET", server.base_url() + "/head", {}, {}});
    canceller.join();
    ASSERT_FALSE(head.ok());
    EXPECT_EQ(head.error(), kHttpCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2000ms);

    cancel = false;
    auto body = c.value()->send({"GET", server.base_url() + "/body", {}, {}});
    ASSERT_TRUE(body.ok()) << body.error();
    started = std::chrono::steady_clock::now();
    canceller = cancel_soon();
    std::string error;
    auto pieces = pieces_of(*body.value(), &error);
    canceller.join();
    EXPECT_LE(pieces.size(), 1u);
    EXPECT_EQ(error, kHttpCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2000ms);
}

// A line break in a value (a pasted API key) would end the header and start
// one of the sender's choosing: such a request is never sent.
TEST(HttpClient, HeadersWithLineBreaksOrBadNamesAreNeverSent) {
    TestHttpServer server([](const TestRequest&) { return TestReply::json(200, "{}"); });
    const HttpHeader cases[] = {
        {"Authorization", "Bearer sk-line\r\nX-Injected: yes", true},
        {"Authorization", "Bearer sk-line\nX-Injected: yes", true},
        {"x-goog-api-key", "sk-line\rX-Injected: yes", true},
        {"x-goog-api-key", std::string("sk\0tail", 7), true},
        {"X-Injected: yes\r\nAuthorization", "v", false},
        {"Bad Name", "v", false},
        {"", "v", false},
    };
    for (const auto& header : cases) {
        HttpRequest req{"GET", server.base_url() + "/", {header}, {}};
        auto r = client()->send(req);
        ASSERT_FALSE(r.ok()) << header.name;
        EXPECT_EQ(r.error(), kUnsendableHeader);
        EXPECT_EQ(r.error().find("sk-line"), std::string::npos);
    }
    EXPECT_TRUE(server.requests().empty());
    HttpRequest tab{"GET", server.base_url() + "/", {{"X-Value", "a\tb"}}, {}};
    EXPECT_TRUE(client()->send(tab).ok());
}

TEST(HttpClient, SensitiveHeaderValuesNeverReachErrorTexts) {
    // A key that is also the host name: the adapter's own error quotes it.
    HttpRequest req{"GET", "http://sk-secret-123.invalid/", {{"Authorization", "sk-secret-123", true}}, {}};
    auto r = client(2000ms)->send(req);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().find("sk-secret-123"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace vorlane
