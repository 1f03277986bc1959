import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  cleanup();
  delete window.vorlane;
  document.getElementById("vorlane-page-data")?.remove();
  document.documentElement.className = "";
  document.documentElement.removeAttribute("style");
  window.localStorage.clear();
});
