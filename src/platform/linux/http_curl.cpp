#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>

#include "core/ascii.h"
#include "core/format.h"
#include "platform/http.h"

namespace vorlane {
namespace {

struct Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    char error_buffer[CURL_ERROR_SIZE] = {};
    std::vector<SecretText> secrets;
    bool follow_redirects = true;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled = false;

    // Head of the final response (not of a redirect or an interim 1xx).
    bool head_ready = false;
    bool block_has_location = false;
    std::optional<std::uint64_t> block_length;
    int status = 0;
    std::optional<std::uint64_t> length;

    std::deque<std::string> pieces;
    bool done = false;
    CURLcode result = CURLE_OK;

    ~Transfer() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
    }

    bool cancel_requested() const { return cancel != nullptr && cancel->load(); }

    std::string error_text() const {
        if (cancelled) return kHttpCancelled;
        std::string text =
            error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(result));
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return redact_secrets(text, secrets);
    }

    // Runs the transfer until `ready` holds or it has finished.
    template <typename Ready>
    void drive(Ready ready) {
        while (!done && !ready()) {
            if (cancel_requested()) {
                done = cancelled = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                return;
            }
            int running = 0;
            CURLMcode mc = curl_multi_perform(multi, &running);
            if (mc != CURLM_OK) {
                done = true;
                result = CURLE_FAILED_INIT;
                return;
            }
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    done = true;
                    result = msg->data.result;
                }
            }
            if (done || ready()) return;
            // A stalled peer wakes nobody: the cancel flag is looked at
            // between short waits.
            curl_multi_poll(multi, nullptr, 0, cancel ? 50 : 100, nullptr);
        }
    }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (ascii::starts_with_ignoring_case(line, "http/")) {
        t->block_has_location = false;
        t->block_length.reset();
    } else if (ascii::starts_with_ignoring_case(line, "location:")) {
        t->block_has_location = true;
    } else if (ascii::starts_with_ignoring_case(line, "content-length:")) {
        std::string_view v = line.substr(15);
        std::uint64_t n = 0;
        bool any = false;
        for (char c : v) {
            if (c >= '0' && c <= '9') {
                auto digit = static_cast<std::uint64_t>(c - '0');
                if (n > (UINT64_MAX - digit) / 10) {  // past 64 bits: undeclared
                    any = false;
                    break;
                }
                n = n * 10 + digit;
                any = true;
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                any = false;
                break;
            }
        }
        if (any) t->block_length = n;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        bool interim = code / 100 == 1;
        bool redirect = t->follow_redirects && t->block_has_location &&
                        (code == 301 || code == 302 || code == 303 || code == 307 || code == 308);
        if (!interim && !redirect) {
            t->head_ready = true;
            t->status = static_cast<int>(code);
            t->length = t->block_length;
        }
    }
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->cancel_requested()) return 0;
    t->cancelled = true;
    return 1;  // abandons the transfer
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (size * count != 0) t->pieces.emplace_back(data, size * count);
    return size * count;
}

class CurlResponse final : public HttpResponse {
public:
    explicit CurlResponse(std::unique_ptr<Transfer> t) : m_t(std::move(t)) {}
    int status() const override { return m_t->status; }
    std::optional<std::uint64_t> content_length() const override { return m_t->length; }

    Result<std::optional<std::string>> next_piece() override {
        // Pieces already received are not handed out after a cancel.
        if (m_t->cancel_requested()) m_t->cancelled = m_t->done = true;
        if (m_t->cancelled) return make_error(std::string(kHttpCancelled));
        m_t->drive([&] { return !m_t->pieces.empty(); });
        if (m_t->cancelled) return make_error(std::string(kHttpCancelled));
        if (!m_t->pieces.empty()) {
            std::string piece = std::move(m_t->pieces.front());
            m_t->pieces.pop_front();
            return std::optional<std::string>(std::move(piece));
        }
        if (m_t->result != CURLE_OK) return make_error(m_t->error_text());
        return std::optional<std::string>();
    }

private:
    std::unique_ptr<Transfer> m_t;
};

class CurlClient final : public HttpClient {
public:
    explicit CurlClient(const HttpClientOptions& options) : m_options(options) {}

    Result<std::unique_ptr<HttpResponse>> send(const HttpRequest& request) override {
        for (const auto& h : request.headers)
            if (!is_sendable_header(h)) return make_error(std::string(kUnsendableHeader));
        auto t = std::make_unique<Transfer>();
        t->easy = curl_easy_init();
        t->multi = curl_multi_init();
        if (!t->easy || !t->multi) return make_error(std::string("libcurl could not create a transfer"));
        CURL* e = t->easy;
        t->follow_redirects = m_options.max_redirects > 0;
        t->cancel = m_options.cancel;
        if (t->cancel) {
            curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
            curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
        }
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_buffer);
        curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.timeout.count()));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.timeout.count()));
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Never from HTTPS down to plain HTTP (WinHTTP's default policy too).
        bool secure = request.url.rfind("https://", 0) == 0;
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t->follow_redirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(m_options.max_redirects));
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());

        if (request.method == "POST") {
            t->body = request.body;
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        } else if (request.method != "GET") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            if (!request.body.empty()) {
                t->body = request.body;
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.c_str());
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
            }
        }
        // No "Expect: 100-continue" round trip for small bodies.
        t->headers = curl_slist_append(t->headers, "Expect:");
        for (const auto& h : request.headers) {
            SecretText line;
            line.reserve(h.name.size() + 2 + h.value.size());
            line += h.name;
            line += ": ";
            line += h.value;
            t->headers = curl_slist_append(t->headers, line.c_str());
            if (h.sensitive) t->secrets.push_back(h.value);
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

        if (curl_multi_add_handle(t->multi, e) != CURLM_OK)
            return make_error(std::string("libcurl could not start the transfer"));
        Transfer& ref = *t;
        ref.drive([&] { return ref.head_ready; });
        if (!ref.head_ready) {
            if (ref.result != CURLE_OK) return make_error(ref.error_text());
            long code = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
            if (code == 0) return make_error(std::string("no response"));
            ref.status = static_cast<int>(code);
            ref.head_ready = true;
        }
        return std::unique_ptr<HttpResponse>(std::make_unique<CurlResponse>(std::move(t)));
    }

private:
    HttpClientOptions m_options;
};

// libcurl copies the request's header lines, an API key among them, into
// blocks of its own (the header list, the request it builds and grows), and
// frees them unwiped. With these it zeroes each block as it gives it back.
void* curl_block(std::size_t size) { return std::malloc(size); }
void* curl_zeroed_blocks(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void curl_free_block(void* block) {
    if (block == nullptr) return;
    secure_zero(block, malloc_usable_size(block));
    std::free(block);
}
void* curl_resize_block(void* block, std::size_t size) {
    // Never std::realloc: a block it moves would be freed with its bytes.
    if (block == nullptr) return std::malloc(size);
    void* moved = std::malloc(size == 0 ? 1 : size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, std::min(size, malloc_usable_size(block)));
    curl_free_block(block);
    return moved;
}
char* curl_copy_text(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

class CurlClientFactory final : public HttpClientFactory {
public:
    Result<std::unique_ptr<HttpClient>> create(const HttpClientOptions& options) override {
        static std::once_flag once;
        static CURLcode init = CURLE_OK;
        std::call_once(once, [] {
            init = curl_global_init_mem(CURL_GLOBAL_DEFAULT, curl_block, curl_free_block, curl_resize_block,
                                        curl_copy_text, curl_zeroed_blocks);
        });
        if (init != CURLE_OK) return make_error(std::string(curl_easy_strerror(init)));
        if (options.timeout.count() <= 0) return make_error(std::string("the time-out must be positive"));
        return std::unique_ptr<HttpClient>(std::make_unique<CurlClient>(options));
    }
};

}  // namespace

std::unique_ptr<HttpClientFactory> make_system_http_client_factory() {
    return std::make_unique<CurlClientFactory>();
}

}  // namespace vorlane
