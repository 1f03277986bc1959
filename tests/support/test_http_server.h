#pragma once

// A small HTTP/1.1 server on 127.0.0.1 with a random port, for tests that need
// a real peer. One request per connection; each connection on its own thread.
// It stops when destroyed, and by itself after its lifetime, so a stuck test
// never leaves it running.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::test {

struct TestRequest {
    std::string method;
    std::string target;                          // path and query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct TestReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    // Written one after another, each flushed on its own.
    std::vector<std::string> pieces;
    std::chrono::milliseconds delay_before_head{0};
    std::chrono::milliseconds gap_between_pieces{0};
    // false: chunked transfer encoding, no Content-Length.
    bool declare_length = true;
    // The connection closes before the body is complete.
    bool truncate = false;

    static TestReply json(int status, std::string body) {
        TestReply r;
        r.status = status;
        r.headers.push_back({"Content-Type", "application/json"});
        r.pieces.push_back(std::move(body));
        return r;
    }
};

using TestHandler = std::function<TestReply(const TestRequest&)>;

class TestHttpServer {
public:
    explicit TestHttpServer(TestHandler handler, std::chrono::seconds lifetime = std::chrono::seconds(120));
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return m_port; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<TestRequest> requests() const;

private:
    void accept_loop();
    void serve(std::intptr_t socket);
    // Waits, returning early (false) when the server stops.
    bool pause(std::chrono::milliseconds how_long);

    TestHandler m_handler;
    std::intptr_t m_listener = -1;
    int m_port = 0;
    std::chrono::steady_clock::time_point m_end;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<TestRequest> m_requests;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};

}  // namespace vorlane::test
