// The page's origin, the scheme that serves the embedded page, and the bridge
// script every page of the program gets before its own scripts run.

#include <sys/random.h>

#include <cstring>

#include "shell/gtk/gtk_shell.h"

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

void finish_with(WebKitURISchemeRequest* request, int status, const char* reason, GBytes* body,
                 const char* mime) {
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response.get(), mime);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy().c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (std::strncmp(mime, "text/", 5) == 0 || std::strcmp(mime, "application/json") == 0 ||
        std::strcmp(mime, "image/svg+xml") == 0) {
        const std::string type = std::string(mime) + "; charset=utf-8";
        soup_message_headers_append(headers, "Content-Type", type.c_str());
    } else {
        soup_message_headers_append(headers, "Content-Type", mime);
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

struct AssetSource {
    const AssetTable* assets = nullptr;
    std::function<std::string()> page_data;
};

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    const auto* source = static_cast<const AssetSource*>(data);
    const AssetTable* assets = source->assets;
    const char* uri_text = webkit_uri_scheme_request_get_uri(request);
    g_autoptr(GUri) uri = g_uri_parse(uri_text, G_URI_FLAGS_ENCODED_PATH, nullptr);
    const EmbeddedAsset* asset = nullptr;
    if (uri && assets && is_same_origin(uri)) {
        std::string path = g_uri_get_path(uri);
        if (path.empty() || path == "/") path = "/index.html";
        g_autofree char* decoded = g_uri_unescape_string(path.c_str(), nullptr);
        if (decoded) asset = assets->find(decoded);
    }
    if (!asset) {
        static constexpr char kNotFound[] = "Not found";
        g_autoptr(GBytes) body = g_bytes_new_static(kNotFound, sizeof kNotFound - 1);
        finish_with(request, 404, "Not Found", body, "text/plain");
        return;
    }
    auto bytes = decode_asset(*asset);
    if (!bytes) {
        g_autoptr(GError) error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, bytes.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    // The document comes with what its first frame is drawn with.
    if (asset->mime == "text/html" && source->page_data)
        *bytes = with_page_data(std::move(*bytes), source->page_data());
    auto* text = new std::string(std::move(*bytes));
    g_autoptr(GBytes) body = g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
    const std::string mime(asset->mime);
    finish_with(request, 200, "OK", body, mime.c_str());
}

// JSON text of a string, fit to stand in a script as a literal.
std::string js_string(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

constexpr const char* kBridgeScript = R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.vorlane;
  if (!handler || window.vorlane) return;
  const post = handler.postMessage.bind(handler);
  const token = @TOKEN@;
  const listeners = new Map();
  const errorText = (e) =>
    typeof e === "string" ? e : e && typeof e.message === "string" ? e.message : String(e);
  const send = (message) =>
    new Promise((resolve, reject) => {
      let pending;
      try {
        pending = post(message);
      } catch (e) {
        reject(errorText(e));
        return;
      }
      Promise.resolve(pending).then(
        (text) => {
          let answer;
          try {
            answer = typeof text === "string" ? JSON.parse(text) : text;
          } catch (e) {
            reject("The answer could not be read");
            return;
          }
          if (answer && answer.ok === true) resolve(answer.value === undefined ? null : answer.value);
          else reject(answer && typeof answer.error === "string" ? answer.error : errorText(answer && answer.error));
        },
        (e) => reject(errorText(e)));
    });
  // WebKit drops a message nested far deeper than this on its way out of the
  // page, and the call would never be answered: refused here instead.
  const maxDepth = @MAX_DEPTH@;
  const maxBytes = @MAX_BYTES@;
  const nestedTooDeep = (value) => {
    const stack = [[value, 1]];
    while (stack.length > 0) {
      const [item, depth] = stack.pop();
      if (item === null || typeof item !== "object") continue;
      if (depth > maxDepth) return true;
      for (const key of Object.keys(item)) stack.push([item[key], depth + 1]);
    }
    return false;
  };
  const invoke = (command, args) => {
    const name = String(command);
    const value = args === undefined ? {} : args;
    if (nestedTooDeep(value))
      return Promise.reject(
        "invalid args for command `" + name + "`: nested too deeply (more than " + maxDepth + " levels)");
    // The call leaves as its JSON text, measured here in the page's own
    // process: a string is cheap for the program to take in, an object
    // would be walked on its main loop.
    let text;
    try {
      text = JSON.stringify({ token, command: name, args: value });
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    if (new TextEncoder().encode(text).length > maxBytes)
      return Promise.reject("invalid args for command `" + name + "`: too large (more than " + maxBytes + " bytes)");
    return send(text);
  };
  const windowCall = (op) => send({ token, window: op }).then(() => undefined);
  const listen = (event, callback) => {
    if (typeof callback !== "function") return Promise.reject("listen needs a function");
    const name = String(event);
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    const entry = (payload) => callback(payload);
    set.add(entry);
    return Promise.resolve(() => {
      set.delete(entry);
    });
  };
  const dispatchNow = (event, payloadText) => {
    const set = listeners.get(event);
    if (!set) return;
    let payload = null;
    try {
      payload = JSON.parse(payloadText);
    } catch (e) {}
    for (const entry of Array.from(set)) {
      try {
        entry(payload);
      } catch (e) {
        console.error(e);
      }
    }
  };
  // WebKit may report a load finished while the document is still
  // interactive, before its module scripts (and their listeners) have run:
  // events that come then wait for the load event, in order.
  const waiting = [];
  const dispatch = (event, payloadText) => {
    if (document.readyState === "complete") {
      dispatchNow(event, payloadText);
      return;
    }
    if (waiting.push([event, payloadText]) === 1)
      window.addEventListener(
        "load",
        () => {
          for (const [name, text] of waiting.splice(0)) dispatchNow(name, text);
        },
        { once: true });
  };
  Object.defineProperty(window, @DISPATCH@, { value: dispatch });
  const bridge = Object.freeze({
    label: @LABEL@,
    platform: "linux",
    invoke,
    listen,
    window: Object.freeze({
      minimize: () => windowCall("minimize"),
      hide: () => windowCall("hide"),
      startDragging: () => windowCall("startDragging"),
    }),
  });
  Object.defineProperty(window, "vorlane", { value: bridge, enumerable: true });
})();
)JS";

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

void register_asset_scheme(WebKitWebContext* context, const AssetTable* assets,
                           std::function<std::string()> page_data) {
    webkit_web_context_register_uri_scheme(context, kScheme, serve_asset,
                                           new AssetSource{assets, std::move(page_data)},
                                           [](gpointer p) { delete static_cast<AssetSource*>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure, so the page gets the APIs kept for secure contexts; CORS-enabled,
    // so module scripts and fetch work within the origin.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

std::string bridge_script(const std::string& label, const std::string& token,
                          const std::string& dispatch_name) {
    std::string script = kBridgeScript;
    replace_all(script, "@TOKEN@", js_string(token));
    replace_all(script, "@DISPATCH@", js_string(dispatch_name));
    replace_all(script, "@LABEL@", js_string(label));
    replace_all(script, "@MAX_DEPTH@", std::to_string(kMaxArgumentDepth));
    replace_all(script, "@MAX_BYTES@", std::to_string(kMaxCallBytes));
    return script;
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
