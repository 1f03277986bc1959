import type { StowedWord } from "../bridge";

export type ExportFormat = "anki" | "md" | "csv";

export const EXPORT_FILE_NAMES: Record<ExportFormat, string> = {
  anki: "vorlane-vault.tsv",
  md: "vorlane-vault.md",
  csv: "vorlane-vault.csv",
};

const BLANK = "_____";

/** The sentence with every occurrence of the word blanked, matched as literal text ignoring case. */
export function clozeSentence(sentence: string, word: string): string {
  if (word === "") return sentence;
  const lowerSentence = sentence.toLowerCase();
  const lowerWord = word.toLowerCase();
  // Lower-casing can change lengths outside ASCII; fall back to a case-insensitive scan then.
  if (lowerSentence.length !== sentence.length || lowerWord.length !== word.length) {
    const escaped = word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    return sentence.replace(new RegExp(escaped, "giu"), BLANK);
  }
  let out = "";
  let from = 0;
  for (;;) {
    const at = lowerSentence.indexOf(lowerWord, from);
    if (at < 0) break;
    out += sentence.slice(from, at) + BLANK;
    from = at + word.length;
  }
  return out + sentence.slice(from);
}

const oneLine = (text: string) => text.replace(/[\t\r\n]/g, " ");
const has = (text: string | null | undefined): text is string => text !== null && text !== undefined && text !== "";

export function ankiLine(w: StowedWord): string {
  const front = has(w.context_sentence)
    ? `${clozeSentence(w.context_sentence, w.word)} (${has(w.selected_pos) ? w.selected_pos : "word"})`
    : w.definition;
  let back = `${w.word} — ${w.definition}`;
  if (w.synonyms.length > 0) back += ` | Alternates: ${w.synonyms.join(", ")}`;
  return `${oneLine(front)}\t${oneLine(back)}`;
}

export function buildAnki(words: StowedWord[]): string {
  return words.map(ankiLine).join("\n");
}

const csvField = (text: string) => `"${text.replace(/"/g, '""')}"`;

export function buildCsv(words: StowedWord[]): string {
  const header = "Word,POS,Definition,Synonyms,Context,Source App,Date";
  const rows = words.map((w) =>
    [w.word, w.selected_pos ?? "", w.definition, w.synonyms.join("; "), w.context_sentence ?? "", w.source_app ?? "", w.created_at]
      .map(csvField)
      .join(","),
  );
  return [header, ...rows].join("\n");
}

export function buildMarkdown(words: StowedWord[]): string {
  const blocks = words.map((w) => {
    const lines = [`### ${w.word}${has(w.selected_pos) ? ` _(${w.selected_pos})_` : ""}`, w.definition];
    if (w.synonyms.length > 0) lines.push(`- **Alternates:** ${w.synonyms.join(", ")}`);
    if (has(w.context_sentence)) lines.push(`- **Context:** “${w.context_sentence}”`);
    lines.push(`- **Source:** ${has(w.source_app) ? w.source_app : "Quick Lookup"} · ${w.created_at}`);
    return lines.map((line) => `${line}\n`).join("");
  });
  return ["# Vorlane Vocabulary Vault\n", ...blocks].join("\n");
}

export function buildExport(format: ExportFormat, words: StowedWord[]): string {
  return format === "anki" ? buildAnki(words) : format === "md" ? buildMarkdown(words) : buildCsv(words);
}

/** Hands the file to the webview as a download. */
export function downloadExport(format: ExportFormat, words: StowedWord[]): void {
  const blob = new Blob([buildExport(format, words)], { type: "text/plain;charset=utf-8" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = EXPORT_FILE_NAMES[format];
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}
