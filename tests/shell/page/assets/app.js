// Drives the bridge from inside the page; every outcome goes back through
// invoke("report", ...) so the test reads it on the native side.
const bridge = window.vorlane;
const report = (name, value) => bridge.invoke("report", { name, value });
const settle = (promise) =>
  Promise.resolve(promise).then(
    (value) => ({ ok: true, value }),
    (error) => ({ ok: false, error, type: typeof error }),
  );
// WebKit's own handler rejects with an Error: its message is what counts.
const settleRaw = (promise) =>
  Promise.resolve(promise).then(
    (value) => ({ ok: true, value }),
    (error) => ({ ok: false, error: error && error.message }),
  );

document.getElementById("label").textContent = bridge.label;
let eventCount = 0;
let unlistenTick = null;

const cases = {
  async bridge() {
    const calls = [
      bridge.invoke("echo", { value: 42 }),
      bridge.invoke("echo", {}),
      bridge.invoke("echo", { value: { nested: [1, "two", null] } }),
      bridge.invoke("echo", 5),
      bridge.invoke("fail"),
      bridge.invoke("no_such_command"),
      bridge.invoke("twice"),
      bridge.invoke("drop"),
      bridge.invoke("later"),
      bridge.invoke("throws"),
    ];
    return Promise.all(calls.map(settle));
  },
  // Arguments nested deeper than anything the program reads: each call is
  // answered, none stays pending. `depth` values nested `depth` times.
  async deep() {
    const nest = (depth, wrap) => {
      let value = 0;
      for (let i = 0; i < depth; i += 1) value = wrap(value);
      return value;
    };
    const within = (promise) =>
      Promise.race([settle(promise), new Promise((resolve) => setTimeout(() => resolve("pending"), 5000))]);
    const calls = [
      bridge.invoke("echo", { value: nest(100000, (v) => [v]) }),
      bridge.invoke("echo", { value: nest(100000, (v) => ({ a: v })) }),
      bridge.invoke("echo", nest(100000, (v) => ({ value: v }))),
      bridge.invoke("echo", { value: nest(20, (v) => [v]) }),
    ];
    return Promise.all(calls.map(within));
  },
  // Calls whose JSON text passes the bound are refused in the page; one
  // below it goes through whole.
  async large() {
    const small = "s".repeat(256 * 1024);
    return Promise.all([
      settle(bridge.invoke("echo", { value: "x".repeat(2 * 1024 * 1024) })),
      settle(bridge.invoke("echo", { value: "\u00e9".repeat(600 * 1024) })),
      settle(bridge.invoke("echo", { value: small })).then((r) => ({ ok: r.ok, length: r.ok ? r.value.length : -1 })),
    ]);
  },
  // Answers of every size reach the page whole: small ones in the reply, large
  // ones kept by the program and fetched by the bridge. Element i of a "big" answer
  // is "w<i>" and two- and four-byte characters with JSON escapes; an object
  // with its keys out of order ends it.
  async pieces() {
    const element = (i) => "w" + i + " caf\u00e9 \u{1F600} \"q\" \\ \n";
    const check = (value, count) => {
      if (!Array.isArray(value) || value.length !== count + 1) return "length " + (value && value.length);
      for (let i = 0; i < count; i += 1) if (value[i] !== element(i)) return "element " + i;
      return Object.keys(value[count]).join(",");
    };
    const counts = [10, 20000, 100000];
    const answers = await Promise.all(counts.map((count) => settle(bridge.invoke("big", { count }))));
    // Asked again with nothing changed: the program hands it over no more,
    // and the page gets the value it holds.
    const first = await bridge.invoke("big", { count: 30000 });
    const second = await bridge.invoke("big", { count: 30000 });
    const failed = await settle(bridge.invoke("big_error", { length: 1536 * 1024 }));
    return {
      answers: answers.map((r, i) => (r.ok ? check(r.value, counts[i]) : { error: r.error })),
      error: failed.ok ? "answered" : { type: typeof failed.error, length: failed.error.length, end: failed.error.slice(-3) },
      repeated: { whole: check(second, 30000), shared: first === second },
      after: await settle(bridge.invoke("echo", { value: 42 })),
      again: (await fetch("/.answer/1")).status,
    };
  },
  async order() {
    const answers = [];
    for (let i = 0; i < 8; i += 1) answers.push(await bridge.invoke("ordered"));
    return answers.map((value) => ({
      keys: Object.keys(value),
      inner: Object.keys(value.record),
      list: value.list.map((entry) => Object.keys(entry)),
    }));
  },
  // The dashboard's context-menu Paste: the clipboard's text, read by the
  // page, and the document's own paste command it falls back to.
  async paste() {
    const field = document.createElement("input");
    document.body.appendChild(field);
    const result = {};
    try {
      field.value = "[]";
      field.focus();
      field.setSelectionRange(1, 1);
      try {
        result.read = await navigator.clipboard.readText();
      } catch (e) {
        result.read = { error: String(e) };
      }
      field.setSelectionRange(1, 1);
      result.command = document.execCommand("paste");
      result.value = field.value;
    } finally {
      field.remove();
    }
    return result;
  },
  // A vault export: a file the page made, handed to the webview as a download.
  async download() {
    let unlisten = () => {};
    const finished = new Promise((resolve) => {
      bridge.listen("download-finished", resolve).then((stop) => (unlisten = stop));
    });
    const url = URL.createObjectURL(new Blob(["# Vault\n"], { type: "text/plain;charset=utf-8" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = "vault.md";
    document.body.appendChild(link);
    link.click();
    link.remove();
    URL.revokeObjectURL(url);
    const payload = await finished;
    unlisten();
    return payload;
  },
  async listen() {
    unlistenTick = await bridge.listen("tick", (payload) => report("tick", payload));
    return typeof unlistenTick;
  },
  async unlisten() {
    unlistenTick();
    return "done";
  },
  async safety() {
    const result = {};
    try {
      eval("1");
      result.eval = "allowed";
    } catch (e) {
      result.eval = "blocked";
    }
    const entry = await fetch("/index.html");
    result.status = entry.status;
    result.csp = entry.headers.get("content-security-policy");
    result.missing = (await fetch("/assets/missing.js")).status;
    result.opened = window.open("vorlane://app/index.html") === null ? "refused" : "opened";
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const handlers = frame.contentWindow.webkit && frame.contentWindow.webkit.messageHandlers;
    result.frameBridge = typeof frame.contentWindow.vorlane;
    result.frame = handlers && handlers.vorlane
      ? await settleRaw(handlers.vorlane.postMessage({ command: "echo", args: { value: 1 } }))
      : "no handler";
    const own = window.webkit.messageHandlers.vorlane;
    result.direct = await settleRaw(own.postMessage({ command: "echo", args: { value: 2 } }));
    result.forged = await settleRaw(own.postMessage({ token: "0123456789abcdef", command: "echo", args: { value: 3 } }));
    return result;
  },
  async navigate() {
    location.href = "https://example.invalid/";
    await new Promise((resolve) => setTimeout(resolve, 300));
    return location.href;
  },
  async hide() {
    return settle(bridge.window.hide());
  },
};

bridge.listen("ping", (payload) => {
  eventCount += 1;
  document.getElementById("events").textContent = `${eventCount} event(s)`;
  bridge.invoke("got_event", { label: bridge.label, payload });
});

bridge.listen("run", async ({ label, name }) => {
  if (label !== bridge.label) return;
  let value;
  try {
    value = await cases[name]();
  } catch (e) {
    value = { thrown: String(e) };
  }
  report(name, value);
});

const pageData = document.getElementById("vorlane-page-data");
bridge.invoke("page_ready", {
  label: bridge.label,
  platform: bridge.platform,
  frozen: Object.isFrozen(bridge),
  pageData: pageData ? pageData.textContent : null,
});
