// The desktop benchmark's page: times look-ups through the real bridge, and
// says when the card has drawn the data it was sent. Figures go back through
// an ordinary command the benchmark reads from the user database.
const bridge = window.vorlane;
let count = 0;
const report = (kind, payload) => {
  count += 1;
  return bridge.invoke("add_blacklisted_app", {
    processName: `bench:${bridge.label}:${kind}:${count}`,
    displayName: JSON.stringify(payload),
  });
};

async function timeLookups() {
  const words = ["house", "run", "bank", "quick", "serendipity"];
  const times = [];
  for (let i = 0; i < 10; i += 1) await bridge.invoke("lookup_word", { word: "warm" });
  for (let i = 0; i < 300; i += 1) {
    const start = performance.now();
    await bridge.invoke("lookup_word", { word: words[i % words.length] });
    times.push((performance.now() - start) * 1000);
  }
  times.sort((a, b) => a - b);
  report("lookup", { median_us: times[150], p99_us: times[296], max_us: times[299] });
}

report("loaded", { label: bridge.label });
if (bridge.label === "dashboard") setTimeout(timeLookups, 1500);
if (bridge.label === "popover") {
  bridge.listen("popover-data", (data) => {
    const root = document.getElementById("root");
    root.textContent = JSON.stringify(data).slice(0, 400);
    requestAnimationFrame(() => requestAnimationFrame(() => report("drawn", { at: Date.now() })));
  });
}
