// The page's origin, the scheme that serves the embedded page, and the GTK
// transport of the bridge script every page gets before its own scripts run.

#include <sys/random.h>

#include <cstring>

#include "shell/bridge_script.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/page_server.h"

namespace vorlane::gtk {

namespace {

constexpr const char* kScheme = "vorlane";
constexpr const char* kHost = "app";

#ifdef VORLANE_DEV_SERVER_PORT
constexpr bool kDevServer = true;
#else
constexpr bool kDevServer = false;
#define VORLANE_DEV_SERVER_PORT 1420
#endif

bool is_same_origin(GUri* uri) {
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (!scheme || !host) return false;
    if (kDevServer)
        return std::strcmp(scheme, "http") == 0 &&
               (std::strcmp(host, "localhost") == 0 || std::strcmp(host, "127.0.0.1") == 0) &&
               g_uri_get_port(uri) == VORLANE_DEV_SERVER_PORT;
    return std::strcmp(scheme, kScheme) == 0 && std::strcmp(host, kHost) == 0 && g_uri_get_port(uri) == -1 &&
           !g_uri_get_userinfo(uri);
}

void respond(WebKitURISchemeRequest* request, PageResponse response) {
    auto* text = new std::string(std::move(response.body));
    g_autoptr(GBytes) body = g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
    GObjectPtr<WebKitURISchemeResponse> answer(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                          response.reason.c_str());
    // WebKit is told the character set of every text it is given.
    std::string type = response.content_type;
    if (type.find(';') == std::string::npos &&
        (type.starts_with("text/") || type == "application/json" || type == "image/svg+xml"))
        type += "; charset=utf-8";
    response.content_type = type;
    webkit_uri_scheme_response_set_content_type(answer.get(), type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.header_fields())
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    const auto* page = static_cast<const PageSource*>(data);
    const char* uri_text = webkit_uri_scheme_request_get_uri(request);
    g_autoptr(GUri) uri = g_uri_parse(uri_text, G_URI_FLAGS_ENCODED_PATH, nullptr);
    std::optional<std::string_view> path;
    if (uri && is_same_origin(uri)) path = g_uri_get_path(uri);
    const char* method_text = webkit_uri_scheme_request_get_http_method(request);
    const std::string_view method = method_text ? method_text : "GET";
    PageResponse response = serve_page_path(*page->assets, page->entry, method, path);
    // The document comes with what its first frame is drawn with.
    if (response.status == 200 && response.content_type == "text/html" && page->page_data)
        response.body = with_page_data(std::move(response.body), page->page_data());
    respond(request, std::move(response));
}

// The GTK side of the bridge: calls go through the script message handler
// with a reply, as their JSON text with this window's token first (a string
// is cheap for the program to take in, an object would be walked on its main
// loop); the reply is the answer's JSON text. Events come through a private
// function of the page that the program calls with the payload's JSON text.
constexpr const char* kTransportShim = R"JS((dispatch) => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.vorlane;
  if (!handler) return null;
  const post = handler.postMessage.bind(handler);
  const stamp = '{"token":' + JSON.stringify(@TOKEN@) + ",";
  Object.defineProperty(window, @DISPATCH@, {
    value: (event, payloadText) => {
      let payload = null;
      try {
        payload = JSON.parse(payloadText);
      } catch (e) {}
      dispatch(event, payload);
    },
  });
  return { call: (message, text) => post(stamp + text.slice(1)) };
})JS";

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

bool is_app_uri(const char* uri_text) {
    if (!uri_text) return false;
    g_autoptr(GUri) uri = g_uri_parse(uri_text, G_URI_FLAGS_ENCODED, nullptr);
    return uri && is_same_origin(uri);
}

std::string entry_uri(const std::string& entry) {
    const std::string path = entry.empty() ? "index.html" : (entry.front() == '/' ? entry.substr(1) : entry);
    if (kDevServer) return "http://localhost:" + std::to_string(VORLANE_DEV_SERVER_PORT) + "/" + path;
    return std::string(kScheme) + "://" + kHost + "/" + path;
}

std::string app_uri_pattern() {
    if (kDevServer) return "http://localhost:" + std::to_string(VORLANE_DEV_SERVER_PORT) + "/*";
    return std::string(kScheme) + "://" + kHost + "/*";
}

void register_asset_scheme(WebKitWebContext* context, PageSource page) {
    webkit_web_context_register_uri_scheme(context, kScheme, serve_asset, new PageSource(std::move(page)),
                                           [](gpointer p) { delete static_cast<PageSource*>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure, so the page gets the APIs kept for secure contexts; CORS-enabled,
    // so module scripts and fetch work within the origin.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

std::string bridge_script(const std::string& label, const std::string& token,
                          const std::string& dispatch_name) {
    std::string shim = kTransportShim;
    replace_all(shim, "@TOKEN@", script_string(token));
    replace_all(shim, "@DISPATCH@", script_string(dispatch_name));
    return vorlane::bridge_script(label, BridgeTransport{"linux", shim});
}

std::string random_token() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof bytes)
        for (auto& b : bytes) b = static_cast<unsigned char>(g_random_int());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

}  // namespace vorlane::gtk
