import { describe, expect, it } from "vitest";
import { menuPosition } from "../../src/frame/AppContextMenu";
import { isBrowserShortcut } from "../../src/frame/useBrowserShortcutBlocker";
import { alternatesOf, isParagraph, oppositesOf, pushHistory, readingSeconds, toneOrdered } from "../../src/popover/logic";
import { lookup, sense } from "./records";

describe("tone filter", () => {
  const freqs = { big: 90000, enormous: 30000 };
  it.each([
    ["all", ["big", "enormous", "colossal"]],
    ["formal", ["enormous", "colossal", "big"]],
    ["simpler", ["big", "enormous", "colossal"]],
  ] as const)("%s", (tone, expected) => {
    expect(toneOrdered(["big", "enormous", "colossal"], freqs, tone)).toEqual(expected);
  });

  it("keeps the dictionary's order on ties and shows six at most", () => {
    const words = ["aa", "bb", "cc", "dd", "ee", "ff", "gg"];
    expect(toneOrdered(words, {}, "simpler")).toEqual(words.slice(0, 6));
    expect(toneOrdered(words, {}, "formal")).toEqual(words.slice(0, 6));
  });

  it("looks frequencies up by the lower-cased spelling; simpler breaks ties by length", () => {
    expect(toneOrdered(["Huge", "vast", "titanic"], { huge: 5, vast: 5 }, "simpler")).toEqual(["Huge", "vast", "titanic"]);
    expect(toneOrdered(["immense", "vast"], { vast: 100 }, "simpler")).toEqual(["vast", "immense"]);
  });
});

describe("alternates and opposites", () => {
  const part = [sense("adj", "a", ["lone"], ["sad"]), sense("adj", "b", ["Lone", "other"], ["gloomy"])];
  it("tops a sense with one synonym up from its part, without case-insensitive repeats", () => {
    expect(alternatesOf(part, 0)).toEqual(["lone", "other"]);
  });
  it("does not top up a sense that has an antonym", () => {
    expect(oppositesOf(part, 0)).toEqual(["sad"]);
    expect(oppositesOf([sense("adj", "a"), ...part], 0)).toEqual(["sad", "gloomy"]);
  });
  it("an index out of range reads the first sense", () => {
    expect(alternatesOf(part, 9)).toEqual(["lone", "other"]);
  });
});

describe("phrase and paragraph", () => {
  const phrase = (words: number, query = "a b") =>
    lookup(query, { found: false, senses: [], phrase_analysis: { word_count: words, char_count: 10, clutter_fixes: [], simplified_phrase: null } });
  it.each([
    [15, "a b", false, 4],
    [16, "a b", true, 4],
    [3, "a\nb", true, 1],
  ])("%i words in %j: paragraph %s, %i s", (words, query, paragraph, seconds) => {
    expect(isParagraph(phrase(words, query))).toBe(paragraph);
    expect(readingSeconds(phrase(words, query))).toBe(seconds);
  });
  it("a found multi-word look-up is not a phrase", () => {
    expect(isParagraph(lookup("ice cream", { phrase_analysis: { word_count: 20, char_count: 9, clutter_fixes: [], simplified_phrase: null } }))).toBe(false);
  });
});

it("drill-down history keeps the newest nine", () => {
  let history = [] as ReturnType<typeof lookup>[];
  for (let i = 0; i < 12; i++) history = pushHistory(history, lookup(`w${i}`));
  expect(history.map((h) => h.lemma)).toEqual(["w3", "w4", "w5", "w6", "w7", "w8", "w9", "w10", "w11"]);
});

it("the right-click menu stays 8 px inside the dashboard", () => {
  expect(menuPosition(900, 600, 920, 620, false)).toEqual({ x: 716, y: 444 });
  expect(menuPosition(900, 600, 920, 620, true)).toEqual({ x: 716, y: 456 });
  expect(menuPosition(0, 0, 920, 620, false)).toEqual({ x: 8, y: 8 });
});

describe("browser shortcut blocker", () => {
  const press = (key: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) =>
    isBrowserShortcut({ key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
  it.each([
    ["F5", {}],
    ["r", { ctrlKey: true }],
    ["F", { ctrlKey: true }],
    ["p", { metaKey: true }],
    ["I", { ctrlKey: true, shiftKey: true }],
    ["C", { ctrlKey: true, shiftKey: true }],
    ["ArrowLeft", { altKey: true }],
    ["+", { ctrlKey: true }],
    ["0", { ctrlKey: true }],
    ["F12", {}],
  ])("blocks %s %j", (key, mods) => expect(press(key, mods)).toBe(true));
  it.each([
    ["a", { ctrlKey: true }],
    ["c", { ctrlKey: true }],
    ["v", { ctrlKey: true }],
    ["x", { ctrlKey: true }],
    ["z", { ctrlKey: true }],
    ["r", {}],
    ["ArrowLeft", {}],
  ])("lets %s %j through", (key, mods) => expect(press(key, mods)).toBe(false));
});
