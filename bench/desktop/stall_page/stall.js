// The stall benchmark's page. The dashboard waits for the benchmark to set
// its fixtures up (a "stall:go" paused-app row holding the parameters), then
// runs each heavy case through the real bridge and reports its wall-clock
// span, which the benchmark lays beside the main loop's heartbeat.
const bridge = window.vorlane;
let count = 0;
const report = (kind, payload) => {
  count += 1;
  return bridge.invoke("add_blacklisted_app", {
    processName: `stall:${bridge.label}:${kind}:${count}`,
    displayName: JSON.stringify(payload),
  });
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function parameters() {
  for (;;) {
    const rows = await bridge.invoke("list_blacklisted_apps");
    const go = rows.find((row) => row.process_name === "stall:go");
    if (go) return JSON.parse(go.display_name);
    await sleep(200);
  }
}

async function timed(name, run) {
  const start = Date.now();
  let ok = true;
  let detail = null;
  try {
    detail = await run();
  } catch (error) {
    ok = false;
    detail = String(error).slice(0, 200);
  }
  const end = Date.now();
  await report("case", { name, start, end, ok, detail });
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

async function pageWrites() {
  const times = [];
  let failed = 0;
  const settings = await bridge.invoke("get_settings");
  for (let i = 0; i < 120; i += 1) {
    const t0 = performance.now();
    try {
      if (i % 3 === 0) {
        await bridge.invoke("toggle_stow_word", { word: `page${i}`, definition: "d", synonyms: [] });
      } else if (i % 3 === 1) {
        await bridge.invoke("upsert_custom_word", { word: `gloss${i}`, pos: "noun", definition: "d", synonyms: [] });
      } else {
        await bridge.invoke("save_settings", { settings });
      }
    } catch {
      failed += 1;  // the hosts held the database past the busy wait
    }
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  const ms = (x) => Math.round(x);
  return { median_ms: ms(percentile(times, 0.5)), p90_ms: ms(percentile(times, 0.9)),
           max_ms: ms(times[times.length - 1]), failed };
}

async function run() {
  const params = await parameters();
  await sleep(params.settleMs);  // the hosts start meanwhile
  await timed("page writes, 8 hosts stow, X server held", pageWrites);
  await report("writes-done", {});
  await timed("swap_word, owner with 10,000 targets", async () => {
    const result = await bridge.invoke("swap_word", {
      targetHwnd: params.targetHwnd,
      originalWord: "quick",
      replacement: "fast",
      isEditable: true,
    });
    return result.action;
  });
  await timed("list_running_apps, a 100 MiB title", async () => {
    const apps = await bridge.invoke("list_running_apps");
    return { apps: apps.length, longest_title: Math.max(...apps.map((a) => a.window_title.length)) };
  });
  await timed("list_stowed_words, 5,000 of 32 KiB", async () => (await bridge.invoke("list_stowed_words")).length);
  await timed("lookup_word of 10 MB", async () => {
    await bridge.invoke("lookup_word", { word: "quick ".repeat(10 * 1024 * 1024 / 6) });
    return null;
  });
  await timed("copy_to_clipboard of 50 MB", async () => {
    await bridge.invoke("copy_to_clipboard", { text: "x".repeat(50 * 1024 * 1024) });
    return null;
  });
  await report("done", {});
}

report("loaded", { label: bridge.label });
if (bridge.label === "dashboard") run();
