#include "support/test_http_server.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socket_t = SOCKET;
static void close_socket(socket_t s) { closesocket(s); }
static const socket_t kBad = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using socket_t = int;
static void close_socket(socket_t s) { ::close(s); }
static const socket_t kBad = -1;
#endif

namespace vorlane::test {
namespace {

constexpr int kMaxConnections = 200;

#ifdef _WIN32
struct WinsockInit {
    WinsockInit() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
#endif

// Whether `s` becomes readable (or writable) within `ms`.
bool wait_ready(socket_t s, bool for_writing, int ms) {
#ifdef _WIN32
    WSAPOLLFD p{s, static_cast<SHORT>(for_writing ? POLLWRNORM : POLLRDNORM), 0};
    return WSAPoll(&p, 1, ms) > 0;
#else
    pollfd p{s, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
    return ::poll(&p, 1, ms) > 0;
#endif
}

bool wait_readable(socket_t s, int ms) { return wait_ready(s, false, ms); }
bool wait_writable(socket_t s, int ms) { return wait_ready(s, true, ms); }

void set_non_blocking(socket_t s) {
#ifdef _WIN32
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
#else
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
#endif
}

bool would_block() {
#ifdef _WIN32
    return WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EAGAIN || errno == EWOULDBLOCK;
#endif
}

// Gives up when the server stops: a client that refuses a large body may
// leave it unread without closing its end (wine's WinHTTP does), and a
// blocking send would then keep the server from ever stopping.
bool send_all(socket_t s, const std::string& data, const std::atomic<bool>& stop) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        if (stop) return false;
        if (!wait_writable(s, 50)) continue;
#ifdef _WIN32
        int n = ::send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
#else
        auto n = ::send(s, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
#endif
        if (n < 0 && would_block()) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

TestHttpServer::TestHttpServer(TestHandler handler, std::chrono::seconds lifetime)
    : m_handler(std::move(handler)), m_end(std::chrono::steady_clock::now() + lifetime) {
#ifdef _WIN32
    static WinsockInit winsock;
#endif
    socket_t s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == kBad) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 16) != 0) {
        close_socket(s);
        throw std::runtime_error("bind/listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_listener = static_cast<std::intptr_t>(s);
    m_acceptor = std::thread([this] { accept_loop(); });
}

TestHttpServer::~TestHttpServer() {
    m_stop = true;
    m_wake.notify_all();
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto& w : workers)
        if (w.joinable()) w.join();
    close_socket(static_cast<socket_t>(m_listener));
}

std::vector<TestRequest> TestHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool TestHttpServer::pause(std::chrono::milliseconds how_long) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, how_long, [this] { return m_stop.load(); });
}

void TestHttpServer::accept_loop() {
    int accepted = 0;
    while (!m_stop && std::chrono::steady_clock::now() < m_end && accepted < kMaxConnections) {
        auto listener = static_cast<socket_t>(m_listener);
        if (!wait_readable(listener, 50)) continue;
        socket_t c = ::accept(listener, nullptr, nullptr);
        if (c == kBad) continue;
        ++accepted;
        std::lock_guard lock(m_mutex);
        m_workers.emplace_back([this, c] { serve(static_cast<std::intptr_t>(c)); });
    }
}

void TestHttpServer::serve(std::intptr_t raw) {
    auto s = static_cast<socket_t>(raw);
    set_non_blocking(s);
    std::string data;
    char buf[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t head_end = std::string::npos;
    std::size_t body_len = 0;
    TestRequest req;
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
        if (head_end == std::string::npos) {
            head_end = data.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                std::size_t line_end = data.find("\r\n");
                std::string first = data.substr(0, line_end);
                auto sp1 = first.find(' ');
                auto sp2 = first.find(' ', sp1 + 1);
                req.method = first.substr(0, sp1);
                req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
                std::size_t pos = line_end + 2;
                while (pos < head_end) {
                    std::size_t e = data.find("\r\n", pos);
                    std::string line = data.substr(pos, e - pos);
                    auto colon = line.find(':');
                    if (colon != std::string::npos)
                        req.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
                    pos = e + 2;
                }
                auto it = req.headers.find("content-length");
                if (it != req.headers.end()) body_len = std::stoul(it->second);
            }
        }
        if (head_end != std::string::npos && data.size() >= head_end + 4 + body_len) break;
        if (!wait_readable(s, 50)) continue;
        auto n = ::recv(s, buf, sizeof buf, 0);
        if (n < 0 && would_block()) continue;
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    if (head_end == std::string::npos || m_stop) {
        close_socket(s);
        return;
    }
    req.body = data.substr(head_end + 4, body_len);
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(req);
    }
    TestReply reply = m_handler(req);
    if (reply.delay_before_head.count() > 0 && !pause(reply.delay_before_head)) {
        close_socket(s);
        return;
    }
    std::size_t total = 0;
    for (const auto& p : reply.pieces) total += p.size();
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    if (reply.declare_length)
        head += "Content-Length: " + std::to_string(total + (reply.truncate ? 1000 : 0)) + "\r\n";
    else
        head += "Transfer-Encoding: chunked\r\n";
    head += "\r\n";
    bool ok = send_all(s, head, m_stop);
    for (std::size_t i = 0; ok && i < reply.pieces.size(); ++i) {
        if (i > 0 && reply.gap_between_pieces.count() > 0 && !pause(reply.gap_between_pieces)) ok = false;
        const auto& p = reply.pieces[i];
        if (!ok || p.empty()) continue;
        if (reply.declare_length) {
            ok = send_all(s, p, m_stop);
        } else {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", p.size());
            ok = send_all(s, size + p + "\r\n", m_stop);
        }
    }
    if (ok && !reply.declare_length && !reply.truncate) send_all(s, "0\r\n\r\n", m_stop);
#ifdef _WIN32
    shutdown(s, SD_SEND);
#else
    shutdown(s, SHUT_WR);
#endif
    // Let the client read to the end before the socket goes away.
    wait_readable(s, 200);
    close_socket(s);
}

}  // namespace vorlane::test
