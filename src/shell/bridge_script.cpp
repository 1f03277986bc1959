#include "shell/bridge_script.h"

#include <nlohmann/json.hpp>

#include "shell/kept_answers.h"
#include "shell/shell.h"

namespace vorlane {

namespace {

constexpr std::string_view kBridgeScript = R"JS((() => {
  "use strict";
  if (window.vorlane) return;
  const errorText = (e) =>
    typeof e === "string" ? e : e && typeof e.message === "string" ? e.message : String(e);
  const unreadable = "The answer could not be read";
  const listeners = new Map();
  const dispatchNow = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const entry of Array.from(set)) {
      try {
        entry(payload === undefined ? null : payload);
      } catch (e) {
        console.error(e);
      }
    }
  };
  // A shell may deliver events once its view reports the page loaded while
  // the document is still interactive, before its module scripts (and their
  // listeners) have run: events that come then wait for the load event, in order.
  const waiting = [];
  const dispatch = (event, payload) => {
    if (document.readyState === "complete") {
      dispatchNow(event, payload);
      return;
    }
    if (waiting.push([event, payload]) === 1)
      window.addEventListener(
        "load",
        () => {
          for (const [name, value] of waiting.splice(0)) dispatchNow(name, value);
        },
        { once: true });
  };
  const transport = (@SHIM@)(dispatch);
  if (!transport) return;

  // One message out and its answer, read into an object.
  const request = (message, text) => {
    let pending;
    try {
      pending = transport.call(message, text === undefined ? JSON.stringify(message) : text);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return Promise.resolve(pending).then(
      (answer) => {
        if (typeof answer !== "string") return answer;
        try {
          return JSON.parse(answer);
        } catch (e) {
          throw unreadable;
        }
      },
      (e) => {
        throw errorText(e);
      });
  };
  const value = (answer) => {
    if (answer && answer.ok === true) return answer.value === undefined ? null : answer.value;
    throw answer && typeof answer.error === "string" ? answer.error : errorText(answer && answer.error);
  };
  const parsed = (text) => {
    try {
      return JSON.parse(text);
    } catch (e) {
      throw unreadable;
    }
  };
  // A large answer is kept by the program for the page to fetch in pieces,
  // one message each (all asked for at once), so that the program serves its
  // windows meanwhile. Joined, they are its text.
  const fetched = async (answer) => {
    const pieces = answer && answer.pieces;
    if (!pieces || typeof pieces !== "object") return value(answer);
    const asked = [];
    for (let index = 0; index < pieces.count; index += 1) asked.push(request({ piece: [pieces.id, index] }));
    const parts = (await Promise.all(asked)).map(value);
    return value(parsed(parts.join("")));
  };
  // The values of the last large answers that came with a digest of their
  // text, as many as the program remembers handing over: one it would hand
  // over again comes as {"same": digest}, and its callers share the value.
  const maxHeld = @MAX_HELD@;
  const held = new Map();
  const hold = (digest, whole) => {
    held.delete(digest);
    held.set(digest, whole);
    if (held.size > maxHeld) held.delete(held.keys().next().value);
    whole.catch(() => {
      if (held.get(digest) === whole) held.delete(digest);
    });
    return whole;
  };
  const settle = (answer, again) => {
    if (answer && typeof answer.same === "string") {
      const whole = held.get(answer.same);
      // Not held any more: asked once more for the whole answer.
      return whole || again();
    }
    const whole = fetched(answer);
    return answer && typeof answer.digest === "string" ? hold(answer.digest, whole) : whole;
  };
  const send = (message, text) =>
    request(message, text).then((answer) =>
      settle(answer, () =>
        request(Object.assign({}, message, { fresh: true })).then((fresh) =>
          settle(fresh, () => Promise.reject(unreadable)))));

  // WebKit drops a message nested far deeper than this on its way out of the
  // page, and the call would never be answered: refused here instead.
  const maxDepth = @MAX_DEPTH@;
  const maxBytes = @MAX_BYTES@;
  const nestedTooDeep = (item0) => {
    const stack = [[item0, 1]];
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
    const message = { command: name, args: args === undefined ? {} : args };
    if (nestedTooDeep(message.args))
      return Promise.reject(
        "invalid args for command `" + name + "`: nested too deeply (more than " + maxDepth + " levels)");
    // Measured here, in the page's own process, before the program has to
    // take it in.
    let text;
    try {
      text = JSON.stringify(message);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    if (new TextEncoder().encode(text).length > maxBytes)
      return Promise.reject("invalid args for command `" + name + "`: too large (more than " + maxBytes + " bytes)");
    return send(message, text);
  };
  const windowCall = (op) => send({ window: op }).then(() => undefined);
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
  const bridge = Object.freeze({
    label: @LABEL@,
    platform: '@PLATFORM@',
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

void replace_all(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The platform's name as it stands between quotes: letters only.
std::string plain_name(std::string_view name) {
    std::string out;
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += c;
    return out;
}

}  // namespace

std::string script_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string bridge_script(std::string_view label, const BridgeTransport& transport) {
    std::string script(kBridgeScript);
    replace_all(script, "@LABEL@", script_string(label));
    replace_all(script, "@PLATFORM@", plain_name(transport.platform));
    replace_all(script, "@MAX_DEPTH@", std::to_string(kMaxArgumentDepth));
    replace_all(script, "@MAX_BYTES@", std::to_string(kMaxCallBytes));
    replace_all(script, "@MAX_HELD@", std::to_string(KeptAnswers::kSentRemembered));
    // Last, so nothing in the shim is taken for a placeholder.
    replace_all(script, "@SHIM@", transport.shim);
    return script;
}

}  // namespace vorlane
