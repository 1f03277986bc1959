#pragma once

// HTTP with TLS for the context AI and the local model server.
// Windows: WinHTTP. Linux: libcurl.
//
// Every request gets one total time-out, from the start of connecting until
// the whole body has arrived. Bodies are read piece by piece as they arrive, so
// a streamed answer (a model pull, an installer) is never held whole; dropping
// the response abandons the request and closes its connection.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/secret_text.h"

namespace vorlane {

struct HttpHeader {
    std::string name;
    // Wiped when the header goes: a value may be an API key.
    SecretText value;
    // A secret (an API key): never copied into an error description.
    bool sensitive = false;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
};

struct HttpClientOptions {
    std::chrono::milliseconds timeout{20000};
    // Redirects are followed, at most this many in a row (0: none followed).
    int max_redirects = 10;
    // When given and it turns true, the request is abandoned within about
    // 100 ms whatever the peer does (a stalled stream included): the waiting
    // send or next_piece fails with kHttpCancelled.
    const std::atomic<bool>* cancel = nullptr;
};

inline constexpr const char* kHttpCancelled = "the request was cancelled";

class HttpResponse {
public:
    virtual ~HttpResponse() = default;
    virtual int status() const = 0;
    // The declared Content-Length, when the response declares one.
    virtual std::optional<std::uint64_t> content_length() const = 0;
    // The next piece of the body as it arrives; nullopt once the body has
    // ended; an error for a broken body or the time-out.
    virtual Result<std::optional<std::string>> next_piece() = 0;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Sends the request and waits for the response head. An error means the
    // request could not be sent or no response arrived (time-out included).
    virtual Result<std::unique_ptr<HttpResponse>> send(const HttpRequest& request) = 0;
};

class HttpClientFactory {
public:
    virtual ~HttpClientFactory() = default;
    // The error is the client's own description of why it cannot be built.
    virtual Result<std::unique_ptr<HttpClient>> create(const HttpClientOptions& options) = 0;
};

// A header is sent only when its name is a plain token and neither part holds
// a line break or NUL: a CR or LF in a value (a pasted key) would otherwise end
// the header and start one of the sender's choosing.
inline bool is_sendable_header(const HttpHeader& header) {
    if (header.name.empty()) return false;
    for (char c : header.name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == ':') return false;
    }
    for (char c : header.value.view())
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}
inline constexpr const char* kUnsendableHeader = "a request header holds a line break or an invalid name";

// Every occurrence of a secret replaced by "[redacted]": error descriptions
// and quoted bodies never carry an API key.
inline std::string redact_secrets(std::string text, const std::vector<SecretText>& secrets) {
    for (const auto& secret_text : secrets) {
        const std::string_view secret = secret_text.view();
        if (secret.empty()) continue;
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 10))
            text.replace(at, secret.size(), "[redacted]");
    }
    return text;
}

// The platform's adapter (linux/ or win32/).
std::unique_ptr<HttpClientFactory> make_system_http_client_factory();

}  // namespace vorlane
