#include "shell/win32/page_protocol.h"

#include <limits>

#include "core/secret_json.h"

namespace vorlane::win32_page {

namespace {

PageResponse not_found() { return {404, "Not Found", "text/plain; charset=utf-8", "Not Found"}; }

// The path of a URI of the page's origin, without query or fragment; nullopt
// for any other URI.
std::optional<std::string_view> page_path(std::string_view uri) {
    if (!uri.starts_with(kOrigin)) return std::nullopt;
    std::string_view rest = uri.substr(kOrigin.size());
    // "https://vorlane.localhost.evil.example/" and ":8080" are other origins.
    if (rest.empty()) return std::string_view("/");
    if (rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
    const auto end = rest.find_first_of("?#");
    std::string_view path = rest.substr(0, end);
    if (path.empty()) path = "/";
    return path;
}

}  // namespace

std::string PageResponse::headers() const {
    std::string out = "Content-Type: " + content_type + "\r\n";
    out += "Content-Security-Policy: " + content_security_policy() + "\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += "Cache-Control: no-cache";
    return out;
}

bool is_page_uri(std::string_view uri) { return page_path(uri).has_value(); }

PageResponse serve_page_request(const AssetTable& assets, std::string_view entry, std::string_view method,
                                std::string_view uri) {
    if (method != "GET" && method != "HEAD")
        return {405, "Method Not Allowed", "text/plain; charset=utf-8", "Method Not Allowed"};
    auto path = page_path(uri);
    if (!path) return not_found();
    std::string wanted(*path);
    if (wanted == "/") wanted = "/" + std::string(entry);
    const EmbeddedAsset* asset = assets.find(wanted);
    if (!asset) return not_found();
    auto body = decode_asset(*asset);
    if (!body) return {500, "Internal Server Error", "text/plain; charset=utf-8", body.error()};
    PageResponse response{200, "OK", std::string(asset->mime), std::move(*body)};
    if (method == "HEAD") response.body.clear();
    return response;
}

std::string bridge_script(std::string_view label) {
    const std::string origin = nlohmann::json(std::string(kOrigin)).dump();
    const std::string name = nlohmann::json(std::string(label)).dump();
    // Only the top document of our own origin gets the bridge; a frame or a
    // foreign document (never loaded, but refused here too) gets nothing.
    return "(() => {\n"
           "  if (window.top !== window || location.origin !== " +
           origin +
           " || window.vorlane) return;\n"
           "  const wv = window.chrome && window.chrome.webview;\n"
           "  if (!wv) return;\n"
           "  let next = 1;\n"
           "  const pending = new Map();\n"
           "  const listeners = new Map();\n"
           "  wv.addEventListener('message', (e) => {\n"
           "    const m = e.data;\n"
           "    if (!m || typeof m !== 'object') return;\n"
           "    if (typeof m.event === 'string') {\n"
           "      const set = listeners.get(m.event);\n"
           "      if (!set) return;\n"
           "      for (const h of [...set]) {\n"
           "        try { h(m.payload === undefined ? null : m.payload); }\n"
           "        catch (err) { setTimeout(() => { throw err; }); }\n"
           "      }\n"
           "      return;\n"
           "    }\n"
           "    const p = pending.get(m.id);\n"
           "    if (!p) return;\n"
           "    pending.delete(m.id);\n"
           "    if (m.ok) p.resolve(m.value === undefined ? null : m.value);\n"
           "    else p.reject(m.error);\n"
           "  });\n"
           "  const send = (message) => new Promise((resolve, reject) => {\n"
           "    const id = next++;\n"
           "    pending.set(id, { resolve, reject });\n"
           "    wv.postMessage(Object.assign({ id }, message));\n"
           "  });\n"
           "  const operation = (name) => () => send({ window: name }).then(() => undefined);\n"
           "  const bridge = {\n"
           "    label: " +
           name +
           ",\n"
           "    platform: 'windows',\n"
           "    invoke: (command, args) => send({ command: String(command), args: args === undefined ? {} : "
           "args }),\n"
           "    listen: (event, handler) => {\n"
           "      const key = String(event);\n"
           "      let set = listeners.get(key);\n"
           "      if (!set) { set = new Set(); listeners.set(key, set); }\n"
           "      const entry = (payload) => handler(payload);\n"
           "      set.add(entry);\n"
           "      return Promise.resolve(() => { set.delete(entry); });\n"
           "    },\n"
           "    window: Object.freeze({\n"
           "      minimize: operation('minimize'),\n"
           "      hide: operation('hide'),\n"
           "      startDragging: operation('startDragging'),\n"
           "    }),\n"
           "  };\n"
           "  Object.defineProperty(window, 'vorlane', { value: Object.freeze(bridge), enumerable: false,\n"
           "                                             configurable: false, writable: false });\n"
           "})();\n";
}

std::optional<PageMessage> read_page_message(std::string_view source, std::string_view json) {
    // Calls count only from a document of our own origin; WebView2 raises
    // this event for the top document alone, frames have their own.
    if (!is_page_uri(source)) return std::nullopt;
    // A call may carry the API key: read without the reader keeping copies.
    nlohmann::json message = parse_json_wiping(json);
    if (!message.is_object()) return std::nullopt;
    const auto id = message.find("id");
    if (id == message.end() || !id->is_number_unsigned()) return std::nullopt;
    PageMessage out;
    out.id = id->get<std::uint64_t>();
    if (out.id == 0 || out.id > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;

    if (const auto op = message.find("window"); op != message.end()) {
        if (op->is_string()) {
            const auto& name = op->get_ref<const std::string&>();
            if (name == "minimize")
                out.operation = WindowOperation::Minimize;
            else if (name == "hide")
                out.operation = WindowOperation::Hide;
            else if (name == "startDragging")
                out.operation = WindowOperation::StartDragging;
        }
        if (!out.operation) out.error = "Unknown window operation";
        return out;
    }
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string() || command->get_ref<const std::string&>().empty()) {
        out.error = "The call names no command";
        return out;
    }
    out.command = command->get<std::string>();
    if (const auto args = message.find("args"); args != message.end() && !args->is_null()) {
        if (!args->is_object()) {
            out.error = "The arguments of " + out.command + " are not an object";
            return out;
        }
        out.args = std::move(*args);
    }
    return out;
}

std::string answer_message(std::uint64_t id, bool ok, std::string_view json_text) {
    std::string out =
        "{\"id\":" + std::to_string(id) + (ok ? ",\"ok\":true,\"value\":" : ",\"ok\":false,\"error\":");
    out += json_text.empty() ? std::string_view("null") : json_text;
    out += '}';
    return out;
}

std::string event_message(std::string_view event, std::string_view payload_json) {
    std::string out = "{\"event\":" + nlohmann::json(std::string(event)).dump() + ",\"payload\":";
    out += payload_json.empty() ? std::string_view("null") : payload_json;
    out += '}';
    return out;
}

}  // namespace vorlane::win32_page
