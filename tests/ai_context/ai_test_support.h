#pragma once

// A scriptable AI peer: each test installs the reply for a path.

#include <map>
#include <mutex>

#include "ai_context/providers.h"
#include "support/test_http_server.h"

namespace vorlane::test {

class FakeAiServer {
public:
    using Route = std::function<TestReply(const TestRequest&)>;

    FakeAiServer()
        : m_server([this](const TestRequest& req) {
              std::string path = req.target.substr(0, req.target.find('?'));
              Route route;
              {
                  std::lock_guard lock(m_mutex);
                  auto it = m_routes.find(path);
                  if (it != m_routes.end()) route = it->second;
              }
              return route ? route(req) : TestReply::json(418, "no route for " + path);
          }) {}

    void on(const std::string& path, Route route) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }
    void on(const std::string& path, int status, std::string body) {
        on(path, [status, body](const TestRequest&) { return TestReply::json(status, body); });
    }
    std::string url() const { return m_server.base_url(); }
    std::vector<TestRequest> requests() const { return m_server.requests(); }

    AiEndpoints endpoints() const {
        AiEndpoints e;
        e.local_ollama = url() + "/local";
        e.openai = url() + "/openai/v1";
        e.xai = url() + "/xai/v1";
        e.groq = url() + "/groq/openai/v1";
        e.gemini = url() + "/gemini";
        return e;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    TestHttpServer m_server;
};

class FailingHttpFactory final : public HttpClientFactory {
public:
    Result<std::unique_ptr<HttpClient>> create(const HttpClientOptions&) override {
        return make_error("boom");
    }
};

}  // namespace vorlane::test
