#pragma once

// The script that defines `window.vorlane` in the program's pages before any
// page script runs: one script on every platform, with a small shim per
// transport that carries the messages out and the answers and events in.

#include <string>
#include <string_view>

namespace vorlane {

struct BridgeTransport {
    // What the page reads as `vorlane.platform` ("linux", "windows").
    std::string platform;
    // A JavaScript function expression `(dispatch) => transport`, evaluated
    // once. `dispatch(event, payload)` hands an event to the page's
    // listeners. The transport is null when this document gets no bridge, or
    // an object whose `call(message, text)` posts one message (`text` is its
    // JSON text) and resolves with the answer: its JSON text, or the object
    // it parses to. An answer is {"ok":true,"value":…}, {"ok":false,"error":…},
    // or one kept to be fetched (whose text is one of those two):
    // {"pieces":{"id":…,"count":…}}, fetched with messages {"piece":[id, index]}
    // whose answers are the pieces of its text. A kept answer may carry a
    // "digest" of its text; the script holds the values of the last such
    // answers, and {"same":"<digest>"} answers with one of them (when it no
    // longer holds it, the call is sent again with "fresh":true and is
    // answered whole).
    std::string shim;
};

std::string bridge_script(std::string_view label, const BridgeTransport& transport);

// A text as a JavaScript string literal (JSON, ASCII only), fit for a script.
std::string script_string(std::string_view text);

}  // namespace vorlane
