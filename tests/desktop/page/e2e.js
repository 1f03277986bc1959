// A page for the desktop program's end-to-end tests. It reports what it is
// told through an ordinary command whose effect the test can read from the
// user database, and plays the user on the card: a selection of "quick" is
// swapped for "fast".
const bridge = window.vorlane;
let count = 0;

function report(kind, payload) {
  count += 1;
  return bridge.invoke("add_blacklisted_app", {
    processName: `e2e:${bridge.label}:${kind}:${count}`,
    displayName: JSON.stringify(payload),
  });
}

// The pill is 44 px square: no text that would widen it.
document.getElementById("root").textContent = bridge.label === "pill" ? "" : `e2e page: ${bridge.label}`;
report("loaded", { label: bridge.label });

bridge.listen("selection-detected", (selection) => {
  if (bridge.label === "pill") report("selection-detected", selection);
});

// The sample card the card's window warms up with: only reported.
bridge.listen("popover-warm-up", (data) => {
  if (bridge.label === "popover") report("popover-warm-up", data);
});

bridge.listen("popover-data", (data) => {
  if (bridge.label !== "popover") return;
  report("popover-data", data);
  const selection = data.selection;
  if (selection && selection.selected_text === "quick") {
    bridge
      .invoke("swap_word", {
        targetHwnd: selection.target_hwnd,
        originalWord: "quick",
        replacement: "fast",
        isEditable: selection.is_editable,
      })
      .then((result) => report("swap", result), (error) => report("swap-error", error));
  }
});

// F9 in the dashboard: a look-up of most of a megabyte and, right behind it, a
// window command. The window command's answer must not wait for the look-up.
document.addEventListener("keydown", async (event) => {
  if (event.key !== "F9" || bridge.label !== "dashboard") return;
  const order = [];
  const started = performance.now();
  const note = (name) => () => order.push({ name, ms: Math.round(performance.now() - started) });
  const slow = bridge.invoke("lookup_word", { word: "quick ".repeat(150000) }).then(note("lookup"), note("lookup"));
  const quick = bridge.invoke("set_popover_pinned", { pinned: false }).then(note("window"), note("window"));
  await Promise.all([slow, quick]);
  report("slow-check", order);
});
