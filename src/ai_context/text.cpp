#include "ai_context/text.h"

#include <algorithm>

#include "core/format.h"
#include "core/unicode.h"

namespace vorlane {
std::string trim_base_address(std::string_view endpoint) {
    std::string_view t = unicode::trim_white_space(endpoint);
    while (!t.empty() && t.back() == '/') t.remove_suffix(1);
    return std::string(t);
}

std::string status_with_reason(int status) {
    const char* reason = nullptr;
    switch (status) {
        case 100:
            reason = "Continue";
            break;
        case 101:
            reason = "Switching Protocols";
            break;
        case 102:
            reason = "Processing";
            break;
        case 200:
            reason = "OK";
            break;
        case 201:
            reason = "Created";
            break;
        case 202:
            reason = "Accepted";
            break;
        case 203:
            reason = "Non Authoritative Information";
            break;
        case 204:
            reason = "No Content";
            break;
        case 205:
            reason = "Reset Content";
            break;
        case 206:
            reason = "Partial Content";
            break;
        case 207:
            reason = "Multi-Status";
            break;
        case 208:
            reason = "Already Reported";
            break;
        case 226:
            reason = "IM Used";
            break;
        case 300:
            reason = "Multiple Choices";
            break;
        case 301:
            reason = "Moved Permanently";
            break;
        case 302:
            reason = "Found";
            break;
        case 303:
            reason = "See Other";
            break;
        case 304:
            reason = "Not Modified";
            break;
        case 305:
            reason = "Use Proxy";
            break;
        case 307:
            reason = "Temporary Redirect";
            break;
        case 308:
            reason = "Permanent Redirect";
            break;
        case 400:
            reason = "Bad Request";
            break;
        case 401:
            reason = "Unauthorized";
            break;
        case 402:
            reason = "Payment Required";
            break;
        case 403:
            reason = "Forbidden";
            break;
        case 404:
            reason = "Not Found";
            break;
        case 405:
            reason = "Method Not Allowed";
            break;
        case 406:
            reason = "Not Acceptable";
            break;
        case 407:
            reason = "Proxy Authentication Required";
            break;
        case 408:
            reason = "Request Timeout";
            break;
        case 409:
            reason = "Conflict";
            break;
        case 410:
            reason = "Gone";
            break;
        case 411:
            reason = "Length Required";
            break;
        case 412:
            reason = "Precondition Failed";
            break;
        case 413:
            reason = "Payload Too Large";
            break;
        case 414:
            reason = "URI Too Long";
            break;
        case 415:
            reason = "Unsupported Media Type";
            break;
        case 416:
            reason = "Range Not Satisfiable";
            break;
        case 417:
            reason = "Expectation Failed";
            break;
        case 418:
            reason = "I'm a teapot";
            break;
        case 421:
            reason = "Misdirected Request";
            break;
        case 422:
            reason = "Unprocessable Entity";
            break;
        case 423:
            reason = "Locked";
            break;
        case 424:
            reason = "Failed Dependency";
            break;
        case 426:
            reason = "Upgrade Required";
            break;
        case 428:
            reason = "Precondition Required";
            break;
        case 429:
            reason = "Too Many Requests";
            break;
        case 431:
            reason = "Request Header Fields Too Large";
            break;
        case 451:
            reason = "Unavailable For Legal Reasons";
            break;
        case 500:
            reason = "Internal Server Error";
            break;
        case 501:
            reason = "Not Implemented";
            break;
        case 502:
            reason = "Bad Gateway";
            break;
        case 503:
            reason = "Service Unavailable";
            break;
        case 504:
            reason = "Gateway Timeout";
            break;
        case 505:
            reason = "HTTP Version Not Supported";
            break;
        case 506:
            reason = "Variant Also Negotiates";
            break;
        case 507:
            reason = "Insufficient Storage";
            break;
        case 508:
            reason = "Loop Detected";
            break;
        case 510:
            reason = "Not Extended";
            break;
        case 511:
            reason = "Network Authentication Required";
            break;
        default:
            break;
    }
    return std::to_string(status) + " " + (reason ? reason : "<unknown status code>");
}

bool is_success_status(int status) { return status >= 200 && status <= 299; }

std::vector<SecretText> secret_forms(std::string_view secret) {
    std::vector<SecretText> forms{SecretText(secret)};
    if (secret.empty()) return forms;
    // Built in wiped texts, a code point at a time: no scratch copy of the key.
    auto escaped = [&](bool ascii_only, const char* digits, bool solidus) {
        SecretText out;
        out.reserve(secret.size() * 12);
        auto unit = [&](unsigned u) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += digits[(u >> shift) & 0xF];
        };
        for (std::size_t at = 0; at < secret.size();) {
            const char32_t c = unicode::next_code_point(secret, at);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '/' && solidus) {
                out += "\\/";
            } else if (c < 0x20) {
                unit(c);
            } else if (c >= 0x80 && ascii_only) {
                if (c >= 0x10000) {
                    unit(0xD800 + ((c - 0x10000) >> 10));
                    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    unit(c);
                }
            } else {
                std::string bytes;  // at most four: in the string itself, wiped below
                unicode::append_utf8(bytes, c);
                out += bytes;
                wipe_text(bytes);
            }
        }
        return out;
    };
    for (bool solidus : {false, true}) {
        for (auto& form :
             {escaped(false, "0123456789abcdef", solidus), escaped(true, "0123456789abcdef", solidus),
              escaped(true, "0123456789ABCDEF", solidus)})
            if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    }
    return forms;
}

std::string byte_size_text(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024, kMiB = 1024 * 1024;
    if (bytes != 0 && bytes % kMiB == 0) return fill("{} MiB", bytes / kMiB);
    if (bytes != 0 && bytes % kKiB == 0) return fill("{} KiB", bytes / kKiB);
    return fill("{} bytes", bytes);
}

namespace {

std::string too_large(std::size_t limit) {
    return fill("the response body is larger than {}", byte_size_text(limit));
}

// The body, or nothing with `past_limit` telling a refused one from a broken one.
Result<std::string> read_bounded(HttpResponse& response, std::size_t limit, bool& past_limit) {
    past_limit = false;
    if (auto declared = response.content_length(); declared && *declared > limit) {
        past_limit = true;
        return make_error(too_large(limit));
    }
    std::string body;
    for (;;) {
        auto piece = VORLANE_TRY(response.next_piece());
        if (!piece) return body;
        if (piece->size() > limit - body.size()) {
            past_limit = true;
            return make_error(too_large(limit));
        }
        body += *piece;
    }
}

}  // namespace

Result<std::string> read_whole_body(HttpResponse& response, std::size_t limit) {
    bool past_limit = false;
    return read_bounded(response, limit, past_limit);
}

std::string read_body_text_lossy(HttpResponse& response, std::size_t limit) {
    bool past_limit = false;
    auto body = read_bounded(response, limit, past_limit);
    if (body) return unicode::sanitize_utf8(body.value());
    return past_limit ? fill("({})", body.error()) : std::string();
}

}  // namespace vorlane
