#include "platform/http.h"

#include "platform/win32/win32_include.h"

#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/format.h"
#include "core/version.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace vorlane {
namespace {

constexpr const wchar_t* kUserAgent = L"Vorlane/" VORLANE_VERSION_TEXT;

using Clock = std::chrono::steady_clock;

class InternetHandle {
public:
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET h) : m_h(h) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    InternetHandle(InternetHandle&& o) noexcept : m_h(o.m_h) { o.m_h = nullptr; }
    InternetHandle& operator=(InternetHandle&& o) noexcept {
        std::swap(m_h, o.m_h);
        return *this;
    }
    ~InternetHandle() {
        if (m_h) WinHttpCloseHandle(m_h);
    }
    HINTERNET get() const { return m_h; }
    explicit operator bool() const { return m_h != nullptr; }

private:
    HINTERNET m_h = nullptr;
};

std::string winhttp_error(DWORD code) {
    if (code == ERROR_WINHTTP_TIMEOUT) return "The operation timed out";
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                 FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer),
                             0, nullptr);
    std::string text = n ? win32::narrow(std::wstring_view(buffer, n)) : std::string();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty()) text = "WinHTTP error";
    return text + " (error " + std::to_string(code) + ")";
}

// WinHTTP has per-phase time-outs only; each phase gets what is left of the
// one total time-out.
bool set_remaining_timeouts(HINTERNET h, Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    int ms = static_cast<int>(std::min<long long>(left, 0x7fffffff));
    WinHttpSetTimeouts(h, ms, ms, ms, ms);
    return true;
}

// One read of the body, done on a thread of its own when the request can be
// cancelled: a WinHTTP that does not return when its handle is closed would
// otherwise hold the caller past the cancel.
struct PieceRead {
    bool finished = false;
    bool failed = false;
    DWORD error = 0;
    std::string piece;  // empty: the body has ended
};

// One request's handles, shared between the caller and the thread that waits
// for the response head, with a watchdog that closes the request at the
// deadline. Closing is how WinHTTP cancels a blocking call; the head is awaited
// on its own thread so the caller keeps the deadline even where a WinHTTP
// neither honours its time-outs nor returns when the handle is closed.
class Exchange {
public:
    Exchange(InternetHandle session, InternetHandle connection, HINTERNET request, Clock::time_point deadline,
             const std::atomic<bool>* cancel)
        : m_session(std::move(session)), m_connection(std::move(connection)), m_request(request) {
        m_watchdog = std::thread([this, deadline, cancel] {
            std::unique_lock lock(m_mutex);
            // A cancel is looked at every 50 ms: closing the request is what
            // ends a read that waits on a stalled peer.
            for (;;) {
                auto until = deadline;
                if (cancel) until = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
                if (m_wake.wait_until(lock, until, [this] { return m_finished; })) return;
                if (cancel && cancel->load()) {
                    m_cancelled = true;
                } else if (Clock::now() >= deadline) {
                    m_timed_out = true;
                } else {
                    continue;
                }
                close_locked();
                m_wake.notify_all();
                return;
            }
        });
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
        m_watchdog.join();
        std::lock_guard lock(m_mutex);
        close_locked();
    }
    HINTERNET request() const { return m_request; }
    bool timed_out() {
        std::lock_guard lock(m_mutex);
        return m_timed_out;
    }
    bool cancelled() {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

    void finish_read(PieceRead& read) {
        std::lock_guard lock(m_mutex);
        read.finished = true;
        m_wake.notify_all();
    }
    // false when a cancel or the deadline came first.
    bool wait_read(const PieceRead& read) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return read.finished || m_cancelled || m_timed_out; });
        return read.finished && !m_cancelled;
    }

    // The head phase's outcome, set by the waiting thread.
    void head_done(DWORD error, DWORD status, std::optional<std::uint64_t> length) {
        std::lock_guard lock(m_mutex);
        m_head_done = true;
        m_head_error = error;
        m_status = status;
        m_length = length;
        m_wake.notify_all();
    }
    // Waits for the head or the deadline; answers the error code (0: ok).
    DWORD wait_head(DWORD& status, std::optional<std::uint64_t>& length) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_head_done || m_timed_out || m_cancelled; });
        if (m_cancelled) return ERROR_WINHTTP_OPERATION_CANCELLED;
        if (!m_head_done || m_timed_out) return ERROR_WINHTTP_TIMEOUT;
        status = m_status;
        length = m_length;
        return m_head_error;
    }

private:
    void close_locked() {
        if (!m_closed) WinHttpCloseHandle(m_request);
        m_closed = true;
    }

    InternetHandle m_session, m_connection;
    HINTERNET m_request;
    bool m_closed = false;
    bool m_finished = false;
    bool m_timed_out = false;
    bool m_cancelled = false;
    bool m_head_done = false;
    DWORD m_head_error = 0;
    DWORD m_status = 0;
    std::optional<std::uint64_t> m_length;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_watchdog;
};

class WinHttpResponse final : public HttpResponse {
public:
    WinHttpResponse(std::shared_ptr<Exchange> exchange, Clock::time_point deadline,
                    std::vector<SecretText> secrets, int status, std::optional<std::uint64_t> length,
                    bool cancellable)
        : m_exchange(std::move(exchange)),
          m_cancellable(cancellable),
          m_deadline(deadline),
          m_secrets(std::move(secrets)),
          m_status(status),
          m_length(length) {}

    int status() const override { return m_status; }
    std::optional<std::uint64_t> content_length() const override { return m_length; }

    Result<std::optional<std::string>> next_piece() override {
        if (m_exchange->cancelled()) return make_error(std::string(kHttpCancelled));
        if (m_done) return std::optional<std::string>();
        HINTERNET request = m_exchange->request();
        if (m_exchange->timed_out() || !set_remaining_timeouts(request, m_deadline))
            return make_error(winhttp_error(ERROR_WINHTTP_TIMEOUT));
        if (m_cancellable) return read_on_own_thread();
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) return failure();
        if (available == 0) return end();
        std::string piece(std::min<DWORD>(available, 1 << 16), '\0');
        DWORD read = 0;
        if (!WinHttpReadData(request, piece.data(), static_cast<DWORD>(piece.size()), &read))
            return failure();
        if (read == 0) return end();
        piece.resize(read);
        m_received += read;
        return std::optional<std::string>(std::move(piece));
    }

private:
    Result<std::optional<std::string>> read_on_own_thread() {
        auto read = std::make_shared<PieceRead>();
        // The thread owns a share of the exchange: abandoned after a cancel,
        // it finishes on its own and the handles go with it.
        std::thread([exchange = m_exchange, read] {
            HINTERNET request = exchange->request();
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(request, &available)) {
                read->failed = true;
                read->error = GetLastError();
            } else if (available != 0) {
                std::string piece(std::min<DWORD>(available, 1 << 16), '\0');
                DWORD got = 0;
                if (!WinHttpReadData(request, piece.data(), static_cast<DWORD>(piece.size()), &got)) {
                    read->failed = true;
                    read->error = GetLastError();
                } else {
                    piece.resize(got);
                    read->piece = std::move(piece);
                }
            }
            exchange->finish_read(*read);
        }).detach();
        if (!m_exchange->wait_read(*read)) {
            if (m_exchange->cancelled()) return make_error(std::string(kHttpCancelled));
            return make_error(winhttp_error(ERROR_WINHTTP_TIMEOUT));
        }
        if (read->failed) {
            SetLastError(read->error);
            return failure();
        }
        if (read->piece.empty()) return end();
        m_received += read->piece.size();
        return std::optional<std::string>(std::move(read->piece));
    }

    Error failure() {
        DWORD code = GetLastError();
        if (m_exchange->cancelled()) return make_error(std::string(kHttpCancelled));
        if (m_exchange->timed_out()) code = ERROR_WINHTTP_TIMEOUT;
        return make_error(redact_secrets(winhttp_error(code), m_secrets));
    }
    // A body shorter than its declared length was cut off.
    Result<std::optional<std::string>> end() {
        if (m_exchange->cancelled()) return make_error(std::string(kHttpCancelled));
        m_done = true;
        if (m_length && m_received < *m_length)
            return make_error(fill("the connection closed after {} of {} bytes", m_received, *m_length));
        return std::optional<std::string>();
    }

    std::shared_ptr<Exchange> m_exchange;
    bool m_cancellable;
    Clock::time_point m_deadline;
    std::vector<SecretText> m_secrets;
    int m_status;
    std::optional<std::uint64_t> m_length;
    std::uint64_t m_received = 0;
    bool m_done = false;
};

using WideSecretText = BasicSecretText<wchar_t>;

// The header lines as WinHTTP takes them, in UTF-16, each ended by CR LF.
// A value may be an API key: every buffer on the way is wiped.
WideSecretText header_lines(const std::vector<HttpHeader>& headers) {
    SecretText utf8;
    for (const auto& h : headers) {
        utf8 += h.name;
        utf8 += ": ";
        utf8 += h.value;
        utf8 += "\r\n";
    }
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::vector<wchar_t, WipingAllocator<wchar_t>> wide(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return WideSecretText(std::wstring_view(wide.data(), wide.size()));
}

// Sends the request and reads the status and length; 0 or the error code.
DWORD exchange_head(HINTERNET req, const WideSecretText& headers, const std::string& body, DWORD& status,
                    std::optional<std::uint64_t>& length) {
    auto body_size = static_cast<DWORD>(body.size());
    if (!WinHttpSendRequest(req, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L),
                            body_size ? const_cast<char*>(body.data()) : WINHTTP_NO_REQUEST_DATA, body_size,
                            body_size, 0))
        return GetLastError();
    if (!WinHttpReceiveResponse(req, nullptr)) return GetLastError();
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return GetLastError();
    wchar_t text[32];
    DWORD text_size = sizeof text;
    if (WinHttpQueryHeaders(req, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &text_size,
                            WINHTTP_NO_HEADER_INDEX)) {
        // Parsed by hand: std::stoull would throw, on this thread, for a
        // value past 64 bits; such a length counts as undeclared.
        std::wstring digits(text, text_size / sizeof(wchar_t));
        std::uint64_t n = 0;
        bool valid = !digits.empty();
        for (wchar_t c : digits) {
            if (c < L'0' || c > L'9' || n > (UINT64_MAX - static_cast<std::uint64_t>(c - L'0')) / 10) {
                valid = false;
                break;
            }
            n = n * 10 + static_cast<std::uint64_t>(c - L'0');
        }
        if (valid) length = n;
    }
    return 0;
}

class WinHttpClient final : public HttpClient {
public:
    explicit WinHttpClient(const HttpClientOptions& options) : m_options(options) {}

    Result<std::unique_ptr<HttpResponse>> send(const HttpRequest& request) override {
        for (const auto& h : request.headers)
            if (!is_sendable_header(h)) return make_error(std::string(kUnsendableHeader));
        auto deadline = Clock::now() + m_options.timeout;
        std::vector<SecretText> secrets;
        for (const auto& h : request.headers)
            if (h.sensitive) secrets.push_back(h.value);
        auto fail = [&](DWORD code) { return make_error(redact_secrets(winhttp_error(code), secrets)); };

        InternetHandle session(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session)
            session = InternetHandle(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return fail(GetLastError());

        std::wstring url = win32::widen(request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwSchemeLength = static_cast<DWORD>(-1);
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (url.empty() || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
            return fail(GetLastError());
        if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
            return make_error(std::string("unsupported URL scheme"));
        std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        if (!set_remaining_timeouts(session.get(), deadline)) return fail(ERROR_WINHTTP_TIMEOUT);
        InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection) return fail(GetLastError());
        std::wstring method = win32::widen(request.method);
        HINTERNET req = WinHttpOpenRequest(connection.get(), method.c_str(), path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
        if (!req) return fail(GetLastError());
        auto exchange = std::make_shared<Exchange>(std::move(session), std::move(connection), req, deadline,
                                                   m_options.cancel);

        if (m_options.max_redirects <= 0) {
            DWORD feature = WINHTTP_DISABLE_REDIRECTS;
            WinHttpSetOption(req, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
        } else {
            DWORD most = static_cast<DWORD>(m_options.max_redirects);
            WinHttpSetOption(req, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &most, sizeof most);
        }
        if (!set_remaining_timeouts(req, deadline)) return fail(ERROR_WINHTTP_TIMEOUT);

        WideSecretText headers = header_lines(request.headers);
        // The waiting thread owns a share of the exchange: when the deadline
        // passes first it finishes on its own and the handles go with it.
        std::thread([exchange, headers = std::move(headers), body = request.body] {
            DWORD status = 0;
            std::optional<std::uint64_t> length;
            DWORD error = exchange_head(exchange->request(), headers, body, status, length);
            exchange->head_done(error, status, length);
        }).detach();

        DWORD status = 0;
        std::optional<std::uint64_t> length;
        if (DWORD error = exchange->wait_head(status, length)) {
            if (error == ERROR_WINHTTP_OPERATION_CANCELLED && exchange->cancelled())
                return make_error(std::string(kHttpCancelled));
            return fail(error);
        }
        return std::unique_ptr<HttpResponse>(
            std::make_unique<WinHttpResponse>(std::move(exchange), deadline, std::move(secrets),
                                              static_cast<int>(status), length, m_options.cancel != nullptr));
    }

private:
    HttpClientOptions m_options;
};

class WinHttpClientFactory final : public HttpClientFactory {
public:
    Result<std::unique_ptr<HttpClient>> create(const HttpClientOptions& options) override {
        if (options.timeout.count() <= 0) return make_error(std::string("the time-out must be positive"));
        return std::unique_ptr<HttpClient>(std::make_unique<WinHttpClient>(options));
    }
};

}  // namespace

std::unique_ptr<HttpClientFactory> make_system_http_client_factory() {
    return std::make_unique<WinHttpClientFactory>();
}

}  // namespace vorlane
