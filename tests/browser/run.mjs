// End-to-end: the program registers the native-messaging host, Debian's
// Chromium loads a test extension (fixed key, so a fixed origin listed in
// extra_origins.txt) and the extension talks to the host through
// chrome.runtime.connectNative. Usage: node run.mjs <vorlane executable> [lexicon.db]
import { chromium } from "playwright-core";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const extensionId = "plamnjfgekignbegeogdhcfffhhlhnil";
const [exeArg, lexiconArg] = process.argv.slice(2);
const failures = [];
const check = (ok, what, detail) => {
  if (!ok) failures.push(`${what}: ${JSON.stringify(detail)}`);
};

const root = fs.mkdtempSync(path.join(os.tmpdir(), "vorlane-browser-"));
const home = path.join(root, "home");
const config = path.join(home, ".config");
const data = path.join(home, ".local", "share");
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: config, XDG_DATA_HOME: data, TMPDIR: root };

// The program runs from its own folder with the dictionary beside it.
const app = path.join(root, "app");
fs.mkdirSync(path.join(app, "resources"), { recursive: true });
const exe = path.join(app, "vorlane");
fs.copyFileSync(exeArg, exe);
fs.chmodSync(exe, 0o755);
// On Linux the program's modules live beside the executable.
for (const name of fs.readdirSync(path.dirname(exeArg)))
  if (/^libvorlane-.*\.so$/.test(name)) fs.copyFileSync(path.join(path.dirname(exeArg), name), path.join(app, name));
// The generated dictionary when it is built, else the tests' small fixture.
const lexicon = path.join(app, "resources", "lexicon.db");
if (lexiconArg && fs.existsSync(lexiconArg)) fs.copyFileSync(lexiconArg, lexicon);
else {
  const sql = fs.readFileSync(path.join(here, "..", "native_host", "fixture_lexicon.sql"), "utf8");
  execFileSync("sqlite3", [lexicon], { input: sql });
}

const hostDir = path.join(data, "Vorlane", "native-host");
fs.mkdirSync(hostDir, { recursive: true });
// Lines Chromium would refuse the whole manifest for are skipped, each with a
// warning, so the test extension still connects.
const badLines = ["*", "https://example.com", "chrome-extension://"];
fs.writeFileSync(
  path.join(hostDir, "extra_origins.txt"),
  `# the browser test's extension\n${badLines.join("\n")}\n${extensionId}\n`,
);

let context;
const timer = setTimeout(() => {
  console.error("browser test: timed out");
  process.exit(1);
}, 90_000);
try {
  // A desktop start (on a display of its own) writes the manifests and the
  // browsers' entries during its set-up; then it is ended.
  const userDataDir = path.join(config, "chromium");
  const manifestPath = path.join(userDataDir, "NativeMessagingHosts", "com.pellmoorstudios.vorlane.json");
  const desktop = spawn("xvfb-run", ["-a", exe], { env: { ...env, NO_COLOR: "1" }, detached: true, stdio: ["ignore", "pipe", "inherit"] });
  let started = "";
  desktop.stdout.on("data", (chunk) => (started += chunk));
  try {
    const until = Date.now() + 30_000;
    while (!fs.existsSync(manifestPath) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
    await new Promise((r) => setTimeout(r, 300));  // the other browsers' entries follow at once
  } finally {
    try {
      process.kill(-desktop.pid, "SIGKILL");
    } catch {}
  }
  const warnings = started.split("\n").filter((line) => line.includes("extra_origins.txt line"));
  check(warnings.length === badLines.length, "one warning per skipped origin line", started);
  const manifest = JSON.parse(fs.readFileSync(manifestPath, "utf8"));
  check(manifest.path === exe, "manifest path", manifest.path);
  check(
    JSON.stringify(manifest.allowed_origins) ===
      JSON.stringify(["chrome-extension://mhkdpgnbaciolejfmhkdpgnbaciolejf/", `chrome-extension://${extensionId}/`]),
    "manifest origins",
    manifest.allowed_origins,
  );

  const extension = path.join(here, "extension");
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: "/usr/bin/chromium",
    headless: false,
    env,
    timeout: 30_000,
    ignoreDefaultArgs: ["--disable-extensions"],
    args: [
      "--headless=new",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      `--disable-extensions-except=${extension}`,
      `--load-extension=${extension}`,
    ],
  });
  let [worker] = context.serviceWorkers();
  if (!worker) worker = await context.waitForEvent("serviceworker", { timeout: 30_000 });
  check(worker.url().startsWith(`chrome-extension://${extensionId}/`), "extension id", worker.url());

  const requests = [
    { id: 1, action: "ping" },
    { id: "two", action: "lookup", payload: { word: "  run ", context_sentence: "I run every morning." } },
    { id: 3, action: "toggle_stow", payload: { word: "run", definition: "move fast", synonyms: ["sprint", 4] } },
    { id: 4, action: "list_stowed" },
    { id: 5, action: "toggle_stow", payload: { word: "RUN" } },
    { id: 6, action: "list_stowed" },
    { action: "lookup", payload: { word: "   " } },
    { id: 8, action: "adapt_swap", payload: { original: "Running", replacement: "jog" } },
    { id: 9, action: "Ping" },
  ];
  const { answers, error } = await worker.evaluate((r) => globalThis.callHost(r), requests);
  check(answers.length === requests.length, "answer count", { count: answers.length, error });
  const [ping, lookup, stow, listed, unstow, listedAfter, bad, adapt, unknown] = answers;
  check(ping?.ok === true && ping.id === 1 && ping.data?.version === "3.8.3", "ping", ping);
  check(typeof ping?.data?.lexicon_stats?.word_count === "number", "ping stats", ping?.data?.lexicon_stats);
  check(lookup?.ok === true && lookup.id === "two" && lookup.data?.result?.query === "run", "lookup", lookup);
  check(stow?.ok === true && stow.data?.is_stowed === true, "toggle_stow on", stow);
  const items = listed?.data?.items ?? [];
  check(items.length === 1 && items[0].word === "run" && items[0].source_app === "Browser Sidebar", "list_stowed", listed);
  check(JSON.stringify(items[0]?.synonyms) === JSON.stringify(["sprint"]), "stowed synonyms", items[0]);
  check(unstow?.ok === true && unstow.data?.is_stowed === false, "toggle_stow off", unstow);
  check(listedAfter?.ok === true && listedAfter.data?.items?.length === 0, "list_stowed after", listedAfter);
  check(
    bad?.ok === false && !("id" in bad) && bad.code === "BAD_REQUEST" && bad.error === "Missing word to look up.",
    "bad request",
    bad,
  );
  check(adapt?.data?.final_word === "Jogging", "adapt_swap", adapt);
  check(unknown?.code === "UNKNOWN_ACTION" && unknown.error === "Unsupported native host action: Ping", "unknown", unknown);
} catch (error) {
  failures.push(String(error?.stack ?? error));
} finally {
  clearTimeout(timer);
  if (context) await context.close().catch(() => {});
  fs.rmSync(root, { recursive: true, force: true });
}

if (failures.length) {
  console.error("browser test failed:\n  " + failures.join("\n  "));
  process.exit(1);
}
console.log("browser test passed");
