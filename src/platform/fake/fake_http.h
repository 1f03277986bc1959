#pragma once

// An in-memory HTTP client factory: answers are scripted per method and URL,
// every request is kept for inspection. For tests of code above the context
// AI and the local-model setup that need no real peer.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http.h"

namespace vorlane {

struct FakeHttpReply {
    int status = 200;
    std::vector<std::string> pieces;
    std::optional<std::uint64_t> content_length;
    // Set: the request is not sent or not answered, with this description.
    std::optional<std::string> send_error;
    // Set: the body breaks off after the pieces with this description.
    std::optional<std::string> body_error;

    static FakeHttpReply with(int status, std::vector<std::string> pieces = {}) {
        FakeHttpReply r;
        r.status = status;
        r.pieces = std::move(pieces);
        return r;
    }
};

class FakeHttpClientFactory final : public HttpClientFactory {
public:
    // A request with no scripted answer fails to send.
    void on(const std::string& method, const std::string& url, FakeHttpReply reply);
    // Set: building a client fails with this description.
    void fail_to_build(std::optional<std::string> why);

    std::vector<HttpRequest> requests() const;
    std::vector<HttpClientOptions> clients_built() const;

    Result<std::unique_ptr<HttpClient>> create(const HttpClientOptions& options) override;

private:
    friend class FakeHttpClient;
    Result<std::unique_ptr<HttpResponse>> answer(const HttpRequest& request);

    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, FakeHttpReply> m_replies;
    std::optional<std::string> m_build_error;
    std::vector<HttpRequest> m_requests;
    std::vector<HttpClientOptions> m_clients;
};

}  // namespace vorlane
