export type ShortcutStep = { kind: "cancel" } | { kind: "ignore" } | { kind: "record"; text: string };

type KeyPress = Pick<KeyboardEvent, "key" | "ctrlKey" | "altKey" | "shiftKey">;

const MODIFIER_KEYS = new Set(["Control", "Shift", "Alt", "Meta"]);
const FUNCTION_KEY = /^F([1-9]|1[0-9]|2[0-4])$/;

// Keys whose character would not survive the accelerator text: a blank is
// trimmed away, and "+" is the separator itself.
function keyName(key: string): string {
  if (key === " " || key === "Spacebar") return "Space";
  if (key === "+") return "Plus";
  return key.length === 1 ? key.toUpperCase() : key;
}

/** What one key press does while the shortcut button is recording. */
export function shortcutStep(e: KeyPress): ShortcutStep {
  if (e.key === "Escape") return { kind: "cancel" };
  if (MODIFIER_KEYS.has(e.key)) return { kind: "ignore" };
  if (!e.ctrlKey && !e.altKey && !e.shiftKey) return { kind: "ignore" };
  const key = keyName(e.key);
  // Shift alone would take a capital letter or a symbol away from typing everywhere.
  if (e.shiftKey && !e.ctrlKey && !e.altKey && !FUNCTION_KEY.test(key)) return { kind: "ignore" };
  const parts: string[] = [];
  if (e.ctrlKey) parts.push("Ctrl");
  if (e.altKey) parts.push("Alt");
  if (e.shiftKey) parts.push("Shift");
  parts.push(key);
  return { kind: "record", text: parts.join("+") };
}
