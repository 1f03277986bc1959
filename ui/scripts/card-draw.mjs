// The card's share of a look-up: from `popover-data` reaching the page to the
// card drawn (the next frame after the word is in the document), in Debian's
// Chromium on the built page. Prints the median and the 90th percentile.
import { join } from "node:path";
import * as fx from "../tests/browser/fixtures.js";
import { here, launchChromium, serve } from "../tests/browser/harness.mjs";

const RUNS = Number(process.env.RUNS ?? 40);
const server = await serve();
const browser = await launchChromium();
const page = await (await browser.newContext({ viewport: { width: 376, height: 460 } })).newPage();
await page.addInitScript({ content: `window.__VORLANE_FAKE__ = ${JSON.stringify({ label: "popover", responses: fx.responses })};` });
await page.addInitScript({ path: join(here, "fake-bridge.js") });
await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
await page.waitForSelector("#root > *");

const times = [];
for (let i = 0; i < RUNS; i++) {
  const word = i % 2 ? "happy" : "recieve";
  const lookup = i % 2 ? fx.found : fx.miss;
  const ms = await page.evaluate(
    ([data, word]) =>
      new Promise((done) => {
        const start = performance.now();
        window.__emit("popover-data", data);
        const wait = () => {
          if (document.querySelector("h2")?.textContent === word) requestAnimationFrame(() => done(performance.now() - start));
          else requestAnimationFrame(wait);
        };
        wait();
      }),
    [{ quick_search: false, selection: fx.selection(word), lookup }, word],
  );
  times.push(ms);
}
await browser.close();
server.close();
times.sort((a, b) => a - b);
const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
console.log(`card drawn after popover-data (Chromium, ${RUNS} cards): median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms`);
