// A stand-in for the shell's `window.vorlane`, injected before the page's
// scripts. Configured through `window.__VORLANE_FAKE__` = { label, platform,
// responses: { command: value | { __error: text } } }. Calls are recorded in
// `window.__calls`; `window.__emit(event, payload)` delivers an event. An
// earlier init script may set `window.__VORLANE_HANDLERS__` = { command:
// (args) => value } for answers that depend on the arguments.
(() => {
  const config = window.__VORLANE_FAKE__ || {};
  const listeners = new Map();
  window.__calls = [];
  window.__emit = (event, payload) => {
    for (const handler of listeners.get(event) || []) handler(payload);
  };
  const respond = (command, args) => {
    const handler = window.__VORLANE_HANDLERS__?.[command];
    if (handler) return Promise.resolve(handler(args ?? {}));
    const r = config.responses ? config.responses[command] : undefined;
    if (r && typeof r === "object" && "__error" in r) return Promise.reject(r.__error);
    return Promise.resolve(r === undefined ? null : JSON.parse(JSON.stringify(r)));
  };
  const bridge = {
    label: config.label || "dashboard",
    invoke(command, args) {
      window.__calls.push({ command, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
      return respond(command, args);
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(handler);
      return Promise.resolve(() => listeners.get(event).delete(handler));
    },
    window: {
      minimize: () => (window.__calls.push({ command: "window.minimize" }), Promise.resolve()),
      hide: () => (window.__calls.push({ command: "window.hide" }), Promise.resolve()),
      startDragging: () => (window.__calls.push({ command: "window.startDragging" }), Promise.resolve()),
    },
  };
  if (config.platform) bridge.platform = config.platform;
  Object.defineProperty(window, "vorlane", { value: Object.freeze(bridge), writable: false });
})();
