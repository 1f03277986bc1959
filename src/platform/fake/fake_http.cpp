#include "platform/fake/fake_http.h"

#include <deque>

namespace vorlane {

namespace {

class FakeHttpResponse final : public HttpResponse {
public:
    explicit FakeHttpResponse(FakeHttpReply reply)
        : m_reply(std::move(reply)), m_pieces(m_reply.pieces.begin(), m_reply.pieces.end()) {}
    int status() const override { return m_reply.status; }
    std::optional<std::uint64_t> content_length() const override { return m_reply.content_length; }
    Result<std::optional<std::string>> next_piece() override {
        if (!m_pieces.empty()) {
            std::string piece = std::move(m_pieces.front());
            m_pieces.pop_front();
            return std::optional<std::string>(std::move(piece));
        }
        if (m_reply.body_error) return make_error(*m_reply.body_error);
        return std::optional<std::string>();
    }

private:
    FakeHttpReply m_reply;
    std::deque<std::string> m_pieces;
};

}  // namespace

class FakeHttpClient final : public HttpClient {
public:
    explicit FakeHttpClient(FakeHttpClientFactory& factory) : m_factory(factory) {}
    Result<std::unique_ptr<HttpResponse>> send(const HttpRequest& request) override {
        return m_factory.answer(request);
    }

private:
    FakeHttpClientFactory& m_factory;
};

void FakeHttpClientFactory::on(const std::string& method, const std::string& url, FakeHttpReply reply) {
    std::lock_guard lock(m_mutex);
    m_replies[{method, url}] = std::move(reply);
}

void FakeHttpClientFactory::fail_to_build(std::optional<std::string> why) {
    std::lock_guard lock(m_mutex);
    m_build_error = std::move(why);
}

std::vector<HttpRequest> FakeHttpClientFactory::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<HttpClientOptions> FakeHttpClientFactory::clients_built() const {
    std::lock_guard lock(m_mutex);
    return m_clients;
}

Result<std::unique_ptr<HttpClient>> FakeHttpClientFactory::create(const HttpClientOptions& options) {
    std::lock_guard lock(m_mutex);
    if (m_build_error) return make_error(*m_build_error);
    m_clients.push_back(options);
    return std::unique_ptr<HttpClient>(std::make_unique<FakeHttpClient>(*this));
}

Result<std::unique_ptr<HttpResponse>> FakeHttpClientFactory::answer(const HttpRequest& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    auto it = m_replies.find({request.method, request.url});
    if (it == m_replies.end())
        return make_error("no scripted answer for " + request.method + " " + request.url);
    if (it->second.send_error) return make_error(*it->second.send_error);
    return std::unique_ptr<HttpResponse>(std::make_unique<FakeHttpResponse>(it->second));
}

}  // namespace vorlane
