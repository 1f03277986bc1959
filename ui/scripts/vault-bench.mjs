// The dashboard with a vault of 0 / 1,000 / 10,000 / 50,000 stowed words, in
// Debian's Chromium on the built page with a fake bridge. For each size, in a
// browser of its own: page start to the vault drawn, tab switch (Settings and
// back) to the list repainted, a search keystroke to the input painted and to
// the results drawn (including the vault's 100 ms pause before it asks),
// scrolling to the end, the JS heap, the DOM node count and the renderer's PSS.
// Prints figures only. SIZES=0,1000 picks sizes; GIVE_UP_MS bounds each step.
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import * as fx from "../tests/browser/fixtures.js";
import { here, launchChromium, serve } from "../tests/browser/harness.mjs";
import { vaultInitScript } from "../tests/browser/vault.js";

const SIZES = (process.env.SIZES ?? "0,1000,10000,50000").split(",").map(Number);
const GIVE_UP_MS = Number(process.env.GIVE_UP_MS ?? 120000);
const TAB_SWITCHES = Number(process.env.TAB_SWITCHES ?? 5);

// The frame after the condition holds: the list is then on screen.
const untilDrawn = (page, condition, arg, start) => {
  if (process.env.TRACE) console.error(`  waiting: ${condition.toString().slice(0, 70)}`);
  return page.evaluate(
    ([src, arg, start, giveUp]) =>
      new Promise((done) => {
        const cond = new Function("arg", `return (${src})(arg);`);
        const t0 = start ?? performance.now();
        const poll = () => {
          if (cond(arg)) requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0)));
          else if (performance.now() - t0 > giveUp) done(null);
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    [condition.toString(), arg, start, GIVE_UP_MS],
  );
};

async function pssKiB() {
  // The renderers among this script's descendants: one browser with one page at a time.
  const root = process.pid;
  const { readdir } = await import("node:fs/promises");
  const parent = new Map();
  for (const pid of await readdir("/proc").catch(() => [])) {
    if (!/^\d+$/.test(pid)) continue;
    const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => "");
    const m = /\) \S (\d+)/.exec(stat);
    if (m) parent.set(Number(pid), Number(m[1]));
  }
  const under = (pid) => {
    for (let p = pid; p; p = parent.get(p)) if (p === root) return true;
    return false;
  };
  let total = 0;
  for (const pid of parent.keys()) {
    if (!under(pid)) continue;
    const cmd = await readFile(`/proc/${pid}/cmdline`, "utf8").catch(() => "");
    // The page's renderer, not the one headless Chromium keeps for its own UI.
    if (!cmd.includes("--type=renderer") || cmd.includes("--top-chrome-webui")) continue;
    const roll = await readFile(`/proc/${pid}/smaps_rollup`, "utf8").catch(() => "");
    const m = /^Pss:\s+(\d+) kB/m.exec(roll);
    if (m) total += Number(m[1]);
  }
  return total;
}

const ms = (v) => (v === null ? "gave up" : `${v.toFixed(0)} ms`);
const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

async function measure(count, origin) {
  const browser = await launchChromium();
  const out = { count };
  try {
    const page = await (await browser.newContext({ viewport: { width: 920, height: 620 } })).newPage();
    page.setDefaultTimeout(GIVE_UP_MS);
    await page.addInitScript({ content: `window.__VORLANE_FAKE__ = ${JSON.stringify({ label: "dashboard", responses: fx.responses })};` });
    await page.addInitScript({ content: vaultInitScript(count) });
    await page.addInitScript({ path: join(here, "fake-bridge.js") });
    await page.goto(`${origin}/index.html`);
    const drawn = (n) => (n === 0 ? document.body.innerText.includes("No stowed words yet.") : document.body.innerText.includes(window.__vault.words[0].word));
    // From the navigation's start, as a user sees it from the window's first paint.
    out.start = await untilDrawn(page, drawn, count, 0);
    if (out.start === null) return out;
    out.fromAnswer = out.start - (await page.evaluate(() => window.__vaultFirstAnswerAt));

    const rail = (label) => page.evaluate((l) => [...document.querySelectorAll("nav button, button")].find((b) => b.textContent.trim() === l).click(), label);
    // The median of a few switches: one alone says little on a busy machine.
    const switches = [];
    for (let i = 0; i < TAB_SWITCHES; i++) {
      await rail("Settings");
      await untilDrawn(page, () => !document.querySelector("input[placeholder^='Search saved words']"), null);
      const t = await page.evaluate(() => performance.now());
      await rail("Stowed Words");
      const took = await untilDrawn(page, drawn, count, t);
      if (took === null) break;
      switches.push(took);
    }
    out.tab = switches.length === TAB_SWITCHES ? switches.sort((a, b) => a - b)[TAB_SWITCHES >> 1] : null;
    if (out.tab === null) return out;

    // A keystroke: the search box gets one more letter.
    const target = count === 0 ? "zq" : window_word(count);
    const expected = await page.evaluate((s) => (window.__vault.matches(s)[0] ?? { word: "No stowed words yet." }).word, target);
    await page.locator("input[placeholder^='Search saved words']").fill(target.slice(0, -1));
    await untilDrawn(page, (s) => window.__calls.some((c) => c.command === "list_stowed_words" && c.args?.search === s), target.slice(0, -1));
    await page.waitForTimeout(300);
    await page.evaluate(() => {
      window.__keyAt = null;
      window.addEventListener("keydown", () => (window.__keyAt ??= performance.now()), { capture: true });
    });
    await page.locator("input[placeholder^='Search saved words']").press(target.at(-1));
    const k0 = await page.evaluate(() => window.__keyAt);
    out.keyEcho = await untilDrawn(page, (s) => document.querySelector("input[placeholder^='Search saved words']").value === s, target, k0);
    out.keyResults = await untilDrawn(
      page,
      ([s, w]) => window.__calls.some((c) => c.command === "list_stowed_words" && c.args?.search === s) && document.body.innerText.includes(w) && document.querySelectorAll("main li").length <= Math.max(1, window.__vault.matches(s).length),
      [target, expected],
      k0,
    );

    // Back to the whole list with one key (the box's text selected, then Backspace), then to its end.
    await page.waitForTimeout(300);
    await page.locator("input[placeholder^='Search saved words']").press("Control+A");
    await page.evaluate(() => (window.__keyAt = null));
    await page.locator("input[placeholder^='Search saved words']").press("Backspace");
    const c0 = await page.evaluate(() => window.__keyAt);
    out.clear = await untilDrawn(page, (n) => document.querySelector("input[placeholder^='Search saved words']").value === "" && (n === 0 || document.body.innerText.includes(window.__vault.words[0].word)), count, c0);
    await page.waitForTimeout(300);
    if (count > 0) {
      const s0 = await page.evaluate(() => {
        const main = document.querySelector("main");
        window.__toEnd = () => (main.scrollTop = main.scrollHeight);
        window.__toEnd();
        return performance.now();
      });
      // Row heights are learnt as rows are drawn, so the end may move: keep going there.
      out.scroll = await untilDrawn(
        page,
        (last) => {
          const main = document.querySelector("main");
          if (main.scrollTop + main.clientHeight < main.scrollHeight - 2) window.__toEnd();
          return document.body.innerText.includes(last) && main.scrollTop + main.clientHeight >= main.scrollHeight - 2;
        },
        await page.evaluate(() => window.__vault.words.at(-1).word),
        s0,
      );
    }

    const cdp = await page.context().newCDPSession(page);
    await cdp.send("HeapProfiler.collectGarbage");
    await cdp.send("Performance.enable");
    const metrics = Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    out.heap = metrics.JSHeapUsedSize;
    out.nodes = metrics.Nodes;
    out.pss = await pssKiB();
    return out;
  } catch (error) {
    // A page that stops answering is a result too: say where it gave up.
    out.gaveUp = String(error?.message ?? error).split("\n")[0];
    return out;
  } finally {
    await browser.close();
  }
}

// A word from the middle of the vault: its search finds it and a handful more.
function window_word(count) {
  const stems = ["ephemeral", "lucid", "candid", "verbose", "serene", "tacit", "brisk", "frugal", "gaunt", "placid", "wary", "zealous"];
  const i = Math.floor(count / 2) + 1;
  return `${stems[i % stems.length]}${i}`;
}

const server = await serve();
const origin = `http://127.0.0.1:${server.address().port}`;
console.log("vault in Chromium (built page, fake bridge):");
for (const count of SIZES) {
  const r = await measure(count, origin);
  const parts = [`start to vault drawn ${ms(r.start)}`];
  if (r.fromAnswer !== undefined) parts.push(`of which from the list's answer ${ms(r.fromAnswer)}`);
  if (r.tab !== undefined) parts.push(`tab switch to repaint ${ms(r.tab)} (median of ${TAB_SWITCHES})`);
  if (r.keyEcho !== undefined) parts.push(`keystroke to input painted ${ms(r.keyEcho)}`, `keystroke to results ${ms(r.keyResults)} (100 ms pause included)`);
  if (r.clear !== undefined) parts.push(`clearing the search to the whole list ${ms(r.clear)}`);
  if (r.scroll !== undefined) parts.push(`scroll to the end ${ms(r.scroll)}`);
  if (r.heap !== undefined) parts.push(`JS heap ${mib(r.heap)}`, `DOM nodes ${r.nodes}`);
  if (r.pss) parts.push(`renderer PSS ${mib(r.pss * 1024)}`);
  if (r.gaveUp) parts.push(`then gave up (${r.gaveUp})`);
  console.log(`  ${String(count).padStart(6)} words: ${parts.join(", ")}`);
}
server.close();
