#include "shell/win32/page_protocol.h"

#include <limits>

#include "core/secret_json.h"
#include "shell/bridge_script.h"

namespace vorlane::win32_page {

namespace {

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

bool is_page_uri(std::string_view uri) { return page_path(uri).has_value(); }

PageResponse serve_page_request(const AssetTable& assets, std::string_view entry, std::string_view method,
                                std::string_view uri) {
    return serve_page_path(assets, entry, method, page_path(uri));
}

std::string bridge_script(std::string_view label) {
    const std::string origin = nlohmann::json(std::string(kOrigin)).dump();
    // Only the top document of our own origin gets the bridge; a frame or a
    // foreign document (never loaded, but refused here too) gets nothing.
    // Answers and events come as web messages; an answer carries the id of
    // its call.
    const std::string shim =
        "(dispatch) => {\n"
        "  if (window.top !== window || location.origin !== " +
        origin +
        ") return null;\n"
        "  const wv = window.chrome && window.chrome.webview;\n"
        "  if (!wv) return null;\n"
        "  let next = 1;\n"
        "  const pending = new Map();\n"
        "  wv.addEventListener('message', (e) => {\n"
        "    const m = e.data;\n"
        "    if (!m || typeof m !== 'object') return;\n"
        "    if (typeof m.event === 'string') {\n"
        "      dispatch(m.event, m.payload);\n"
        "      return;\n"
        "    }\n"
        "    const resolve = pending.get(m.id);\n"
        "    if (!resolve) return;\n"
        "    pending.delete(m.id);\n"
        "    resolve(m);\n"
        "  });\n"
        "  return {\n"
        "    call: (message) => new Promise((resolve) => {\n"
        "      const id = next++;\n"
        "      pending.set(id, resolve);\n"
        "      wv.postMessage(Object.assign({ id }, message));\n"
        "    }),\n"
        "  };\n"
        "}";
    return vorlane::bridge_script(label, BridgeTransport{"windows", shim});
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
    if (const auto piece = message.find("piece"); piece != message.end()) {
        if (piece->is_array() && piece->size() == 2 && (*piece)[0].is_number_unsigned() &&
            (*piece)[1].is_number_unsigned())
            out.piece = PiecesWanted{(*piece)[0].get<std::uint64_t>(), (*piece)[1].get<std::size_t>()};
        else
            out.error = "The piece asked for is not [answer, index]";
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

std::string pieces_message(std::uint64_t id, const KeptAnswers::Kept& kept) {
    return pieces_answer_text(kept, "\"id\":" + std::to_string(id) + ",");
}

std::string event_message(std::string_view event, std::string_view payload_json) {
    std::string out = "{\"event\":" + nlohmann::json(std::string(event)).dump() + ",\"payload\":";
    out += payload_json.empty() ? std::string_view("null") : payload_json;
    out += '}';
    return out;
}

}  // namespace vorlane::win32_page
