import { useEffect } from "react";

const CTRL_LETTERS = new Set(["p", "s", "f", "g", "u", "j", "h", "n", "t", "w", "r"]);
const DEVTOOLS_LETTERS = new Set(["i", "j", "c"]);
const ZOOM_KEYS = new Set(["+", "-", "=", "0"]);

/** Whether a key press would make the webview act like a browser. */
export function isBrowserShortcut(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">): boolean {
  const key = e.key;
  const ctrl = e.ctrlKey || e.metaKey;
  if (key === "F5" || key === "F3" || key === "F7" || key === "F12") return true;
  if (e.altKey && (key === "ArrowLeft" || key === "ArrowRight")) return true;
  if (!ctrl) return false;
  if (ZOOM_KEYS.has(key)) return true;
  const lower = key.length === 1 ? key.toLowerCase() : "";
  if (e.shiftKey && DEVTOOLS_LETTERS.has(lower)) return true;
  return CTRL_LETTERS.has(lower);
}

export function useBrowserShortcutBlocker(): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isBrowserShortcut(e)) e.preventDefault();
    };
    const onWheel = (e: WheelEvent) => {
      if (e.ctrlKey) e.preventDefault();
    };
    const cancel = (e: Event) => e.preventDefault();
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("wheel", onWheel, { passive: false });
    window.addEventListener("dragover", cancel);
    window.addEventListener("drop", cancel);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("wheel", onWheel);
      window.removeEventListener("dragover", cancel);
      window.removeEventListener("drop", cancel);
    };
  }, []);
}
