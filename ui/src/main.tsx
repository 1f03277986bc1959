import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { listenEarly } from "./bridge";
import "./index.css";

// Before anything renders: events sent while the page starts wait for its views.
listenEarly();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
