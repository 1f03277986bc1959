// The built page (ui/dist) in Debian's Chromium: every view under its window
// label, light and dark and a few presets, with a fake `window.vorlane`
// injected before the page loads. The page is served on a loopback port with
// a content-security policy that allows only its own origin. Screenshots go
// to ui/test-results/. Prints a "Tests  N passed (N)" summary line.

import { mkdir, readFile, rm } from "node:fs/promises";
import { join } from "node:path";
import * as fx from "./fixtures.js";
import { CSP, here, launchChromium, serve, uiDir } from "./harness.mjs";
import { vaultInitScript } from "./vault.js";

const outDir = join(uiDir, "test-results");

// ------------------------------------------------------------------ helpers

const SIZES = { pill: { width: 44, height: 44 }, popover: { width: 376, height: 460 }, dashboard: { width: 920, height: 620 } };

let browser;
let origin;

async function openPage({ label, responses = {}, platform, settings = {}, colorScheme = "light", size, init }) {
  const context = await browser.newContext({ viewport: size ?? SIZES[label], colorScheme, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on("console", (msg) => {
    if (msg.type() === "error") errors.push(msg.text());
  });
  page.on("pageerror", (err) => errors.push(String(err)));
  const all = { ...fx.responses, ...responses, get_settings: { ...fx.settings, ...settings } };
  await page.addInitScript({ content: `window.__VORLANE_FAKE__ = ${JSON.stringify({ label, platform, responses: all })};` });
  if (init) await page.addInitScript({ content: init });
  await page.addInitScript({ path: join(here, "fake-bridge.js") });
  const response = await page.goto(`${origin}/index.html`);
  if (response.headers()["content-security-policy"] !== CSP) throw new Error("the page was served without its policy");
  await page.waitForSelector("#root > *");
  await page.evaluate(() => document.fonts.ready);
  return { page, context, errors };
}

const calls = (page, command) => page.evaluate((c) => window.__calls.filter((x) => x.command === c), command);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__emit(e, p), [event, payload]);

// Nothing may stick out of the window, or out of a box that clips it, unless it
// is cut on purpose (an ellipsis or a line clamp) or sits in a scrolling area.
async function overflowProblems(page) {
  return page.evaluate(() => {
    const problems = [];
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const root = document.documentElement;
    if (root.scrollWidth > vw + 1 || root.scrollHeight > vh + 1) problems.push(`document ${root.scrollWidth}x${root.scrollHeight}`);
    for (const el of document.querySelectorAll("#root *")) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      let clipRight = vw;
      let clipBottom = vh;
      let intended = false;
      let scrolled = false;
      for (let a = el; a && a !== document.body; a = a.parentElement) {
        const cs = getComputedStyle(a);
        if (cs.textOverflow === "ellipsis" || cs.webkitLineClamp !== "none") intended = true;
        if (a === el) continue;
        // Content below the fold of a scrolling area is meant to scroll.
        if (cs.overflowY === "auto" || cs.overflowY === "scroll") scrolled = true;
        const ar = a.getBoundingClientRect();
        if (cs.overflowX === "hidden" || cs.overflowX === "clip") clipRight = Math.min(clipRight, ar.right);
        if (!scrolled && (cs.overflowY === "hidden" || cs.overflowY === "clip")) clipBottom = Math.min(clipBottom, ar.bottom);
      }
      if (scrolled) clipBottom = Infinity;
      if (intended) continue;
      const tag = `${el.tagName.toLowerCase()}.${String(el.className).slice(0, 40)} "${(el.textContent ?? "").slice(0, 30)}"`;
      if (r.right > Math.min(clipRight, vw) + 1) problems.push(`${tag} right ${Math.round(r.right)} > ${Math.round(Math.min(clipRight, vw))}`);
      if (clipBottom !== Infinity && r.bottom > clipBottom + 1) problems.push(`${tag} bottom ${Math.round(r.bottom)} > ${Math.round(Math.min(clipBottom, vh))}`);
    }
    return problems;
  });
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function finish({ page, context, errors }, shot) {
  try {
    if (shot) await page.screenshot({ path: join(outDir, `${shot}.png`), omitBackground: true });
    const problems = await overflowProblems(page);
    check(problems.length === 0, `overflow: ${problems.slice(0, 5).join("; ")}`);
    check(errors.length === 0, `console errors: ${errors.join(" | ")}`);
  } finally {
    await context.close();
  }
}

// Upper-case labels are upper case only on screen; compare without letter case.
const text = (page) => page.evaluate(() => document.body.innerText.toLowerCase());
const includes = (body, t) => body.includes(t.toLowerCase());

// ------------------------------------------------------------------ cases

const cases = [];
// PAGE_TESTS=regex runs only the cases whose names match.
const only = process.env.PAGE_TESTS ? new RegExp(process.env.PAGE_TESTS) : null;
const test = (name, fn) => (!only || only.test(name)) && cases.push({ name, fn });

test("pill: one button with the mark, transparent around it, opens the card on the press", async () => {
  const v = await openPage({ label: "pill" });
  const button = v.page.locator("button");
  check((await button.getAttribute("title")) === "Open Vorlane", "tooltip before a selection");
  await emit(v.page, "selection-detected", fx.selection("ephemeral"));
  check((await button.getAttribute("title")) === 'Look up "ephemeral"', "tooltip after a selection");
  const bg = await v.page.evaluate(() => [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.documentElement).backgroundColor]);
  check(bg.every((c) => c === "rgba(0, 0, 0, 0)"), `page background ${bg}`);
  await button.dispatchEvent("mousedown");
  check((await calls(v.page, "open_popover_from_pill")).length === 1, "open_popover_from_pill on mouse-down");
  await finish(v, "pill-light");
});

test("pill in dark mode", async () => {
  const v = await openPage({ label: "pill", settings: { theme: "dark", theme_preset: "nordic-frost" } });
  await v.page.waitForFunction(() => document.documentElement.classList.contains("dark"));
  await finish(v, "pill-dark-nordic-frost");
});

async function card(label, data, opts = {}) {
  const v = await openPage({ label: "popover", ...opts });
  await emit(v.page, "popover-data", data);
  await v.page.waitForTimeout(120);
  return v;
}

const cardBox = (page) => page.evaluate(() => document.querySelector("#root > div > div").getBoundingClientRect().toJSON());

async function checkHeightReport(v) {
  // The report follows the layout by an animation frame, which a loaded
  // machine may deliver late: wait for it to settle rather than a fixed time.
  let box, sizes, last;
  for (const end = Date.now() + 3000; ; await v.page.waitForTimeout(25)) {
    box = await cardBox(v.page);
    sizes = await calls(v.page, "resize_popover_height");
    last = sizes.length ? sizes[sizes.length - 1].args.height : undefined;
    if (last === Math.ceil(box.height) + 18 || Date.now() > end) break;
  }
  check(sizes.length > 0, "no resize_popover_height");
  check(last === Math.ceil(box.height) + 18, `reported ${last} for a card ${box.height} high`);
  check(box.width === 360 && box.height <= 442, `card ${box.width}x${box.height}`);
}

for (const [theme, preset] of [["light", "linear-neutral"], ["dark", "linear-neutral"], ["light", "warm-paper"], ["dark", "coffee-house"]]) {
  test(`card: found word (${theme}, ${preset})`, async () => {
    const v = await card("popover", { quick_search: false, selection: fx.selection("happy"), lookup: fx.found }, { settings: { theme, theme_preset: preset } });
    const body = await text(v.page);
    for (const t of ["happy", "ˈhæpi", "enjoying or showing or marked by joy or pleasure", "Alternates", "glad", "Opposite:", "Forms:", "Offline Lexicon · 0.4ms", "Explain in context →"])
      check(includes(body, t), `card lacks ${t}`);
    await checkHeightReport(v);
    await finish(v, `card-word-${theme}-${preset}`);
  });
}

test("card: number key swaps, Shift+number auditions, tone filter reorders", async () => {
  const v = await card("popover", { quick_search: false, selection: fx.selection("happy"), lookup: fx.found });
  await v.page.getByRole("button", { name: "simpler" }).click();
  const chips = await v.page.locator("button[title^='Click to swap']").allInnerTexts();
  check(chips[0].startsWith("content"), `simpler order starts with ${chips[0]}`);
  await v.page.keyboard.press("1");
  const swaps = await calls(v.page, "swap_word");
  check(swaps.length === 1 && swaps[0].args.replacement === "content" && swaps[0].args.keepSelected === false, JSON.stringify(swaps));
  await v.page.keyboard.press("Shift+Digit2");
  const after = await calls(v.page, "swap_word");
  check(after[1].args.keepSelected === true, "Shift+2 auditions");
  await v.page.waitForSelector("text=Auditioning");
  await finish(v, "card-audition-toast");
});

test("card: a miss with suggestions", async () => {
  const v = await card("popover", { quick_search: false, selection: fx.selection("recieve"), lookup: fx.miss });
  const body = await text(v.page);
  check(includes(body, "No offline lexicon entry for “recieve”."), "miss line");
  check(includes(body, "Did you mean") && includes(body, "receive") && includes(body, "Click to fix · Ctrl lookup"), "suggestions");
  check(includes(body, "Explain in context with AI →"), "explain link");
  await checkHeightReport(v);
  await finish(v, "card-miss-light");
});

test("card: a phrase", async () => {
  const v = await card("popover", { quick_search: false, selection: fx.selection(fx.phrase.query), lookup: fx.phrase }, { settings: { theme: "light", theme_preset: "matcha-calm" } });
  const body = await text(v.page);
  for (const t of ["PHRASE MODE", "6w · 27c", "CONCISE SUGGESTION (OFFLINE)", "to decide", "Swap in place", "Wordy infinitive", "REWRITE WITH AI", "Shorter", "Fix Grammar"])
    check(includes(body, t), `phrase card lacks ${t}`);
  check(!includes(body, "Summarize"), "phrase mode offers no summary");
  await finish(v, "card-phrase-matcha-calm");
});

test("card: a paragraph with an AI rewrite", async () => {
  const v = await card(
    "popover",
    { quick_search: false, selection: fx.selection(fx.paragraph.query), lookup: fx.paragraph },
    {
      settings: { theme: "dark", theme_preset: "lavender-mist" },
      responses: { rewrite_phrase: { rewritten: "The meeting has moved; please plan accordingly.", style: "summarize", provider_used: "gemini" } },
    },
  );
  const body = await text(v.page);
  check(includes(body, "PARAGRAPH MODE") && includes(body, "31w · ") && includes(body, "~8s"), "paragraph header");
  await v.page.getByRole("button", { name: "Summarize" }).click();
  await v.page.waitForSelector("text=Replace phrase in place →");
  await checkHeightReport(v);
  await finish(v, "card-paragraph-dark-lavender-mist");
});

test("card: a new card opens at its top with its meanings collapsed", async () => {
  const long = (lemma) => ({ ...fx.found, lemma, query: lemma, senses: Array.from({ length: 9 }, (_, i) => ({ ...fx.found.senses[0], definition: `meaning ${i + 1} of ${lemma}, long enough to take a line or two of the card` })) });
  const v = await card("popover", { quick_search: false, selection: fx.selection("run"), lookup: long("run") });
  await v.page.getByText("+ 7 more meanings").click();
  const body = v.page.getByTestId("card-body");
  await body.evaluate((el) => (el.scrollTop = el.scrollHeight));
  check((await body.evaluate((el) => el.scrollTop)) > 100, "the expanded card does not scroll");
  await emit(v.page, "popover-data", { quick_search: false, selection: fx.selection("bright"), lookup: long("bright") });
  await v.page.waitForSelector("h2:text('bright')");
  await v.page.waitForTimeout(100);
  check((await body.evaluate((el) => el.scrollTop)) === 0, `new card scrolled to ${await body.evaluate((el) => el.scrollTop)}`);
  check((await v.page.getByText("+ 7 more meanings").count()) === 1, "the new card's meanings are expanded");
  const head = await v.page.locator("h2").boundingBox();
  const top = await body.boundingBox();
  check(head.y >= top.y, "the head word is out of view");
  await finish(v);
});

test("card: a rewrite's result at the card's full height is scrolled into view", async () => {
  // A few more fixes make the card reach its largest height before the result arrives.
  const fixes = Array.from({ length: 6 }, (_, i) => ({ original: `at this point in time ${i}`, concise: "now", reason: "Wordy phrase" }));
  const lookup = { ...fx.paragraph, phrase_analysis: { ...fx.paragraph.phrase_analysis, clutter_fixes: [...fx.paragraph.phrase_analysis.clutter_fixes, ...fixes] } };
  const v = await card(
    "popover",
    { quick_search: false, selection: fx.selection(lookup.query), lookup },
    { responses: { rewrite_phrase: { rewritten: "The meeting has moved; please plan accordingly.", style: "summarize", provider_used: "gemini" } } },
  );
  check(Math.round((await cardBox(v.page)).height) === 442, `card ${(await cardBox(v.page)).height} high`);
  await v.page.getByRole("button", { name: "Summarize" }).click();
  const result = v.page.getByText("Replace phrase in place →");
  await result.waitFor();
  await v.page.waitForTimeout(100);
  const box = await result.boundingBox();
  const area = await v.page.getByTestId("card-body").boundingBox();
  check(box.y >= area.y && box.y + box.height <= area.y + area.height + 1, `result at ${box.y}..${box.y + box.height}, body ${area.y}..${area.y + area.height}`);
  await finish(v);
});

test("card: quick search focuses its field and looks the typed word up", async () => {
  const v = await card("popover", { quick_search: true, selection: null, lookup: null }, { settings: { ai_provider: "offline" } });
  const body = await text(v.page);
  check(includes(body, "RECENT LOOKUPS") && includes(body, "ephemeral"), "recent look-ups on the start page");
  await v.page.screenshot({ path: join(outDir, "card-quick-search-start.png"), omitBackground: true });
  await v.page.waitForFunction(() => document.activeElement?.tagName === "INPUT");
  await v.page.keyboard.type("happy", { delay: 10 });
  await v.page.waitForSelector("text=enjoying or showing");
  // How many calls a typist makes depends on the pauses (the unit tests pin that down); the last one is the word.
  // A pause mid-word is answered with the same fixture, so the text can come before the word's own call.
  await v.page
    .waitForFunction(() => window.__calls.filter((x) => x.command === "lookup_word").at(-1)?.args.word === "happy", null, { timeout: 2000 })
    .catch(() => {});
  const lookups = await calls(v.page, "lookup_word");
  check(lookups.at(-1)?.args.word === "happy", JSON.stringify(lookups));
  check(!includes(await text(v.page), "Explain in context"), "no explain link while offline");
  await finish(v, "card-quick-search-result");
});

test("card: Escape on a pinned card unpins and hides it; no right-click menu", async () => {
  const v = await card("popover", { quick_search: false, selection: fx.selection("happy"), lookup: fx.found });
  await v.page.getByRole("button", { name: "Pin popover open" }).click();
  await v.page.mouse.click(200, 120, { button: "right" });
  check((await v.page.locator("[role=menu]").count()) === 0, "a menu in the popover");
  await v.page.keyboard.press("Escape");
  const pins = (await calls(v.page, "set_popover_pinned")).map((c) => c.args.pinned);
  check(JSON.stringify(pins) === "[true,false]", `pins ${pins}`);
  check((await calls(v.page, "hide_popover")).length === 1, "hide_popover");
  await finish(v);
});

const TABS = [
  ["vault", "Stowed Words"],
  ["glossary", "Custom Glossary"],
  ["triggers", "Triggers & Behavior"],
  ["paused", "Paused Apps"],
  ["ai", "Context AI & Language"],
  ["settings", "Settings"],
  ["whatsnew", "What’s New"],
  ["terms", "Application Terms & Privacy"],
  ["about", "Created By"],
];

async function dashboardTab(tab, opts = {}) {
  const v = await openPage({ label: "dashboard", ...opts });
  await v.page.waitForTimeout(60);
  if (tab !== "vault") await emit(v.page, "dashboard-tab", tab);
  // past the rail's colour transition
  await v.page.waitForTimeout(300);
  return v;
}

for (const [tab, heading] of TABS) {
  for (const theme of ["light", "dark"]) {
    test(`dashboard: ${tab} tab (${theme})`, async () => {
      const v = await dashboardTab(tab, { settings: { theme } });
      check(includes(await text(v.page), heading), `no ${heading}`);
      if (tab === "about") await v.page.mouse.move(500, 300, { steps: 8 });
      await finish(v, `dashboard-${tab}-${theme}`);
    });
  }
}

test("dashboard: every tab opens at its top", async () => {
  const v = await dashboardTab("settings");
  const main = v.page.locator("main");
  await main.evaluate((el) => (el.scrollTop = 400));
  check((await main.evaluate((el) => el.scrollTop)) > 50, "settings does not scroll");
  for (const [tab, heading] of [["whatsnew", "What’s New"], ["terms", "Application Terms & Privacy"], ["settings", "Settings"]]) {
    await emit(v.page, "dashboard-tab", tab);
    await v.page.waitForTimeout(50);
    const top = await main.evaluate((el) => el.scrollTop);
    check(top === 0, `${tab} opened scrolled to ${top}`);
    check(includes(await text(v.page), heading), `no ${heading}`);
    await main.evaluate((el) => (el.scrollTop = 400));
  }
  await v.page.getByRole("button", { name: "Stowed Words" }).click();
  check((await main.evaluate((el) => el.scrollTop)) === 0, "the vault opened scrolled");
  await finish(v);
});

test("dashboard: a vault of 10,000 words draws a screenful, searches, scrolls to its end and exports them all", async () => {
  const started = Date.now();
  const v = await openPage({ label: "dashboard", init: vaultInitScript(10000) });
  await v.page.waitForSelector("text=serene10000", { timeout: 45000 });
  // A generous bound: it shows a freeze, not a speed.
  check(Date.now() - started < 45000, `vault drawn after ${Date.now() - started} ms`);
  const rows = await v.page.locator("main li").count();
  check(rows > 3 && rows < 60, `${rows} rows in the document`);
  const main = v.page.locator("main");
  for (let i = 0; i < 40; i++) {
    await main.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await v.page.waitForTimeout(50);
    if ((await v.page.getByText("lucid1", { exact: true }).count()) === 1 && (await main.evaluate((el) => el.scrollTop + el.clientHeight >= el.scrollHeight - 2))) break;
  }
  check((await v.page.getByText("lucid1", { exact: true }).count()) === 1, "the oldest word is not drawn at the end");
  check((await v.page.locator("main li").count()) < 60, "scrolling piled rows up");
  // Removing the oldest word asks for it by id.
  await v.page.getByText("lucid1", { exact: true }).hover();
  await v.page.locator("main li", { hasText: "lucid1" }).getByRole("button", { name: "Remove" }).click();
  check((await calls(v.page, "delete_stowed_word")).at(-1)?.args.id === 1, "removed the wrong word");
  const [download] = await Promise.all([v.page.waitForEvent("download"), v.page.getByRole("button", { name: "Anki TSV" }).click()]);
  const tsv = await readFile(await download.path(), "utf8");
  const lines = tsv.split("\n");
  check(download.suggestedFilename() === "vorlane-vault.tsv" && lines.length === 10000, `${download.suggestedFilename()} with ${lines.length} lines`);
  check(lines[0].split("\t")[1].startsWith("serene10000 — "), `first line ${lines[0]}`);
  await v.page.locator("input[placeholder^='Search saved words']").fill("gaunt5000");
  await v.page.waitForSelector("main li >> text=gaunt5000");
  await v.page.waitForFunction(() => document.querySelectorAll("main li").length === 1);
  check((await main.evaluate((el) => el.scrollTop)) === 0 || (await v.page.getByText("gaunt5000", { exact: true }).isVisible()), "the result is off screen");
  await v.page.getByRole("button", { name: "Flashcards" }).click();
  check(includes(await text(v.page), "Card 1 of 1"), "flashcards of the search");
  await finish(v);
});

test("dashboard: presets colour the frame (slate-executive dark, rose-quartz light)", async () => {
  for (const [theme, preset, bg] of [["dark", "slate-executive", "#0F172A"], ["light", "rose-quartz", "#FDF8FA"]]) {
    const v = await dashboardTab("settings", { settings: { theme, theme_preset: preset } });
    const got = await v.page.evaluate(() => document.documentElement.style.getPropertyValue("--vl-bg"));
    check(got === bg, `${preset} bg ${got}`);
    await finish(v, `dashboard-settings-${theme}-${preset}`);
  }
});

test("dashboard: Ollama panel with a running server, its models and a finished pull", async () => {
  const v = await dashboardTab("ai", { settings: { ai_provider: "ollama", ai_model: "llama3.2:1b" } });
  await v.page.waitForSelector("text=Running · 2 model(s)");
  await emit(v.page, "ollama-progress", { stage: "done", percent: 100, detail: "llama3.2:1b is ready." });
  await v.page.locator("text=Local Ollama Runtime").evaluate((e) => e.scrollIntoView({ block: "start" }));
  check((await v.page.getByTestId("ollama-progress-bar").getAttribute("style")).includes("width: 100%"), "progress bar");
  check(includes(await text(v.page), "Active"), "active model badge");
  check(includes(await text(v.page), "Re-verify llama3.2:1b"), "pull button");
  await finish(v, "dashboard-ai-ollama");
});

test("dashboard: stored key on Linux names the Linux sealing", async () => {
  const v = await dashboardTab("ai", { platform: "linux", settings: { has_ai_api_key: true, ai_provider: "groq" } });
  await v.page.getByRole("button", { name: "Replace" }).click();
  const body = await text(v.page);
  check(includes(body, "AES-256-GCM · Write-Only") && includes(body, "Secret Service") && !includes(body, "DPAPI"), "Linux key texts");
  await finish(v, "dashboard-ai-key-linux");
});

test("dashboard: right-click menu, exit dialog, flashcards", async () => {
  const v = await dashboardTab("vault");
  await v.page.mouse.click(900, 600, { button: "right" });
  const box = await v.page.locator("[role=menu]").boundingBox();
  check(Math.round(box.x) === 920 - 196 - 8 && Math.round(box.y) === 620 - 168 - 8, `menu at ${box.x},${box.y}`);
  await v.page.screenshot({ path: join(outDir, "dashboard-context-menu.png") });
  await v.page.keyboard.press("Escape");
  await v.page.getByRole("button", { name: "Flashcards" }).click();
  check(includes(await text(v.page), "Card 1 of 3"), "flashcards");
  await v.page.locator("text=Click card to reveal answer").click();
  await v.page.screenshot({ path: join(outDir, "dashboard-flashcard-revealed.png") });
  await emit(v.page, "confirm-exit", null);
  await v.page.waitForSelector("text=Exit Vorlane?");
  await v.page.screenshot({ path: join(outDir, "dashboard-exit-dialog.png") });
  await v.page.getByRole("button", { name: "Keep in Tray" }).click();
  check((await calls(v.page, "window.hide")).length === 1, "Keep in Tray hides the window");
  await finish(v);
});

test("an unknown window label shows the dashboard", async () => {
  const v = await openPage({ label: "settings-window", size: SIZES.dashboard });
  check(includes(await text(v.page), "Your personal vocabulary vault saved from any desktop app."), "no dashboard");
  await finish(v);
});

test("the policy is really in force: an inline script does not run", async () => {
  const v = await openPage({ label: "dashboard" });
  await v.page.addScriptTag({ content: "window.__inlineRan = true;" }).catch(() => {});
  check((await v.page.evaluate(() => window.__inlineRan)) !== true, "an inline script ran under the policy");
  await v.context.close();
});

// ------------------------------------------------------------------ run

async function main() {
  await rm(outDir, { recursive: true, force: true });
  await mkdir(outDir, { recursive: true });
  const server = await serve();
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium();

  let passed = 0;
  let failed = 0;
  const started = Date.now();
  const results = new Array(cases.length);
  let next = 0;
  // A few pages at a time: each case has a context of its own.
  const worker = async () => {
    for (let i = next++; i < cases.length; i = next++) {
      try {
        await cases[i].fn();
        results[i] = null;
      } catch (error) {
        results[i] = String(error?.message ?? error);
      }
    }
  };
  await Promise.all(Array.from({ length: Number(process.env.PAGE_TEST_JOBS ?? 4) }, worker));
  cases.forEach(({ name }, i) => {
    if (results[i] === null) {
      passed++;
      console.log(` ✓ ${name}`);
    } else {
      failed++;
      console.log(` ✗ ${name}\n     ${results[i].split("\n").join("\n     ")}`);
    }
  });
  await browser.close();
  server.close();
  console.log(`\n Browser suite (Chromium): screenshots in ${outDir}`);
  console.log(` Tests  ${failed ? `${failed} failed | ` : ""}${passed} passed (${cases.length})`);
  console.log(` Duration  ${((Date.now() - started) / 1000).toFixed(1)}s`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  console.log(" Tests  1 failed | 0 passed (1)");
  process.exit(1);
});
