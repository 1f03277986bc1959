#pragma once

// What the Windows shell says to and hears from its pages, kept free of
// Windows and WebView2 so it can be tested as plain functions: the page's
// origin, the requests it serves from the embedded page, the bridge's
// transport, and the bridge's messages in both directions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/kept_answers.h"
#include "shell/page_server.h"

namespace vorlane::win32_page {

// The one origin every page is served from. The host is never resolved: the
// shell answers every request for it itself.
inline constexpr std::string_view kOrigin = "https://vorlane.localhost";

// The answer to a request for `uri` from the page: the page server's answer
// for its path, or 404 for another origin.
PageResponse serve_page_request(const AssetTable& assets, std::string_view entry, std::string_view method,
                                std::string_view uri);

// True when `uri` belongs to the page's origin (scheme, host and port exactly,
// then a path); everything else is refused as a navigation.
bool is_page_uri(std::string_view uri);

// The script that runs before any page script and defines `window.vorlane`
// for a window labelled `label`: the bridge over WebView2's web messages.
std::string bridge_script(std::string_view label);

enum class WindowOperation {
    Minimize,
    Hide,
    StartDragging,
};

struct PiecesWanted {
    std::uint64_t answer = 0;
    std::size_t index = 0;
};

struct PageMessage {
    std::uint64_t id = 0;
    // A command call, a window operation, a request for a piece of a large
    // answer, or a call the shell answers with `error` straight away (its id
    // is known but the rest is malformed).
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    std::optional<WindowOperation> operation;
    std::optional<PiecesWanted> piece;
    std::optional<std::string> error;
};

// Reads a message the page posted (`json` as WebView2 gives it) from a
// document at `source`. nullopt when the message must be dropped unanswered:
// it comes from another origin or carries no usable id.
std::optional<PageMessage> read_page_message(std::string_view source, std::string_view json);

// The answer to call `id`: `json_text` is the value (ok) or the error as a
// JSON string (failure), as a Responder sends them.
std::string answer_message(std::uint64_t id, bool ok, std::string_view json_text);
// The answer to call `id` when its value was kept in pieces.
std::string pieces_message(std::uint64_t id, const KeptAnswers::Kept& kept);

// An event to every listener of `event`; the payload is compact JSON text.
std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace vorlane::win32_page
