import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { listenEarly } from "./bridge";
import "./index.css";

// Before anything renders: events sent while the page starts wait for its views.
listenEarly();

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
};
setTimeout(once, kFaceWaitMs);
document.fonts.load('1em "Inter"').then(once, once);
