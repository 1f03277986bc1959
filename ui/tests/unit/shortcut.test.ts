import { describe, expect, it } from "vitest";
import { shortcutStep } from "../../src/dashboard/shortcut";

const press = (key: string, mods: Partial<Record<"ctrlKey" | "altKey" | "shiftKey", boolean>> = {}) =>
  shortcutStep({ key, ctrlKey: false, altKey: false, shiftKey: false, ...mods });
const ctrl = { ctrlKey: true };

describe("shortcut recording", () => {
  it.each([
    ["K", { ctrlKey: true, shiftKey: true }, "Ctrl+Shift+K"],
    ["d", { ctrlKey: true, altKey: true }, "Ctrl+Alt+D"],
    ["d", { altKey: true }, "Alt+D"],
    ["!", { ctrlKey: true, shiftKey: true }, "Ctrl+Shift+!"],
    ["F5", ctrl, "Ctrl+F5"],
    ["ArrowUp", { altKey: true }, "Alt+ArrowUp"],
    // A blank would be trimmed and "+" is the separator: both get names.
    [" ", ctrl, "Ctrl+Space"],
    ["+", { ctrlKey: true, shiftKey: true }, "Ctrl+Shift+Plus"],
    // Shift alone is kept for the function keys only.
    ["F9", { shiftKey: true }, "Shift+F9"],
  ])("%j with %j records %s", (key, mods, text) => {
    expect(press(key, mods)).toEqual({ kind: "record", text });
  });

  it.each([
    ["k", {}],
    ["Control", ctrl],
    ["Shift", { shiftKey: true }],
    ["Meta", {}],
    ["K", { shiftKey: true }],
    ["!", { shiftKey: true }],
    [" ", { shiftKey: true }],
  ])("%j with %j is ignored and the capture goes on", (key, mods) => {
    expect(press(key, mods)).toEqual({ kind: "ignore" });
  });

  it("Escape ends the capture", () => {
    expect(press("Escape", ctrl)).toEqual({ kind: "cancel" });
  });
});
