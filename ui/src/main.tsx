import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { listenEarly, windowLabel } from "./bridge";
import { startDashboardLoads } from "./dashboard/firstLoads";
import "./index.css";

// Before anything renders: events sent while the page starts wait for its views.
listenEarly();
try {
  if (windowLabel() === "dashboard") startDashboardLoads();
} catch {
  // No bridge: the view asks, and shows why it cannot.
}

function render() {
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

// The first frame waits for the text face (preloaded with the document, so
// this is a few milliseconds): drawn first with the fallback families, the
// page would look each of them up, then lay everything out again once the
// face arrives, which took longer than waiting. A face that cannot be had
// delays it by the bound at most.
const kFaceWaitMs = 300;
let rendered = false;
const once = () => {
  if (rendered) return;
  rendered = true;
  render();
  // The other faces while the page waits to be shown: a first card drawn
  // with fallbacks for its examples and phonetics would be laid out again
  // as each came. The sample text picks the subsets phonetics need.
  window.setTimeout(() => {
    for (const face of ['italic 1em "Inter"', '1em "JetBrains Mono"'])
      document.fonts.load(face, "aˈə").catch(() => {});
  }, 0);
};
setTimeout(once, kFaceWaitMs);
document.fonts.load('1em "Inter"').then(once, once);
