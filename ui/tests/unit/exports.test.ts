import { describe, expect, it } from "vitest";
import type { StowedWord } from "../../src/bridge";
import { buildAnki, buildCsv, buildMarkdown, clozeSentence } from "../../src/dashboard/exports";

const vault: StowedWord[] = [
  {
    id: 2,
    word: "cat",
    selected_pos: "noun",
    definition: 'a small "domesticated"\tfeline\r\nmammal',
    synonyms: ["kitty", "puss"],
    context_sentence: "The Cat sat on the cat mat.",
    source_app: "WINWORD.EXE",
    created_at: "2026-12-14 09:12:44",
  },
  {
    id: 1,
    word: "e.g.",
    selected_pos: "",
    definition: "for example",
    synonyms: [],
    context_sentence: "Fruit, e.g. apples; not edge.",
    source_app: null,
    created_at: "2026-12-10 11:40:00",
  },
  {
    id: 0,
    word: "lone",
    selected_pos: null,
    definition: "alone",
    synonyms: [],
    context_sentence: null,
    source_app: "",
    created_at: "2026-12-09 08:00:00",
  },
];

describe("exports", () => {
  it("Anki: cloze front, em-dash back, fields on one line, no final line end", () => {
    expect(buildAnki(vault)).toBe(
      "The _____ sat on the _____ mat. (noun)\tcat — a small \"domesticated\" feline  mammal | Alternates: kitty, puss\n" +
        "Fruit, _____ apples; not edge. (word)\te.g. — for example\n" +
        "alone\tlone — alone",
    );
  });

  it("CSV: header, every field quoted with quotes doubled, line breaks kept inside", () => {
    expect(buildCsv(vault)).toBe(
      "Word,POS,Definition,Synonyms,Context,Source App,Date\n" +
        '"cat","noun","a small ""domesticated""\tfeline\r\nmammal","kitty; puss","The Cat sat on the cat mat.","WINWORD.EXE","2026-12-14 09:12:44"\n' +
        '"e.g.","","for example","","Fruit, e.g. apples; not edge.","","2026-12-10 11:40:00"\n' +
        '"lone","","alone","","","","2026-12-09 08:00:00"',
    );
  });

  it("Markdown: heading, blocks separated by one empty line, one final line end", () => {
    expect(buildMarkdown(vault)).toBe(
      "# Vorlane Vocabulary Vault\n\n" +
        "### cat _(noun)_\n" +
        'a small "domesticated"\tfeline\r\nmammal\n' +
        "- **Alternates:** kitty, puss\n" +
        "- **Context:** “The Cat sat on the cat mat.”\n" +
        "- **Source:** WINWORD.EXE · 2026-12-14 09:12:44\n" +
        "\n" +
        "### e.g.\n" +
        "for example\n" +
        "- **Context:** “Fruit, e.g. apples; not edge.”\n" +
        "- **Source:** Quick Lookup · 2026-12-10 11:40:00\n" +
        "\n" +
        "### lone\n" +
        "alone\n" +
        "- **Source:** Quick Lookup · 2026-12-09 08:00:00\n",
    );
  });

  it("one word without part of speech, synonyms or sentence", () => {
    expect(buildMarkdown([vault[2]])).toBe("# Vorlane Vocabulary Vault\n\n### lone\nalone\n- **Source:** Quick Lookup · 2026-12-09 08:00:00\n");
    expect(buildAnki([vault[2]])).toBe("alone\tlone — alone");
  });
});

describe("cloze", () => {
  it.each([
    ["The Cat sat on the cat mat.", "cat", "The _____ sat on the _____ mat."],
    ["concatenate", "cat", "con_____enate"],
    ["e.g. not edge", "e.g.", "_____ not edge"],
    ["a x[ b x[", "x[", "a _____ b _____"],
    ["aaa", "aa", "_____a"],
  ])("%j blanking %j", (sentence, word, expected) => {
    expect(clozeSentence(sentence, word)).toBe(expected);
  });
});
