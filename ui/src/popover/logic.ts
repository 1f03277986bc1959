import type { CapturedSelection, LookupResult, Sense } from "../bridge";

export type Tone = "all" | "simpler" | "formal";
export const MAX_HISTORY = 9;
export const SHOWN_ALTERNATES = 6;

function addUnique(into: string[], seen: Set<string>, words: string[]) {
  for (const word of words) {
    const key = word.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    into.push(word);
  }
}

export function partsOfSpeech(lookup: LookupResult | null): string[] {
  const parts: string[] = [];
  for (const sense of lookup?.senses ?? []) if (!parts.includes(sense.pos)) parts.push(sense.pos);
  return parts;
}

export function sensesOfPart(lookup: LookupResult | null, pos: string): Sense[] {
  return (lookup?.senses ?? []).filter((sense) => sense.pos === pos);
}

function selectedSense(senses: Sense[], index: number): Sense | undefined {
  return senses[index] ?? senses[0];
}

/** The selected sense's synonyms, topped up from its part when fewer than two. */
export function alternatesOf(senses: Sense[], index: number): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  addUnique(out, seen, selectedSense(senses, index)?.synonyms ?? []);
  if (out.length < 2) for (const sense of senses) addUnique(out, seen, sense.synonyms);
  return out;
}

/** The selected sense's antonyms; the part's only when the sense has none. */
export function oppositesOf(senses: Sense[], index: number): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  addUnique(out, seen, selectedSense(senses, index)?.antonyms ?? []);
  if (out.length === 0) for (const sense of senses) addUnique(out, seen, sense.antonyms);
  return out;
}

const FORMAL_FREQ = 42000;

/** The alternates shown under a tone: six at most, ties in the dictionary's order. */
export function toneOrdered(synonyms: string[], freqs: Record<string, number>, tone: Tone): string[] {
  if (synonyms.length === 0) return [];
  if (tone === "all") return synonyms.slice(0, SHOWN_ALTERNATES);
  const scored = synonyms.map((word, index) => {
    const freq = freqs[word.toLowerCase()] ?? 0;
    const len = [...word].length;
    return { word, index, freq, len, score: (len >= 7 ? 2 : 0) + (freq > 0 && freq < FORMAL_FREQ ? 2 : 0) };
  });
  scored.sort((a, b) => {
    const primary = tone === "simpler" ? b.freq - a.freq || a.len - b.len : b.score - a.score || b.len - a.len;
    return primary || a.index - b.index;
  });
  return scored.slice(0, SHOWN_ALTERNATES).map((s) => s.word);
}

export function isPhrase(lookup: LookupResult | null): boolean {
  return lookup !== null && !lookup.found && lookup.phrase_analysis !== null;
}

export function isParagraph(lookup: LookupResult | null): boolean {
  if (!isPhrase(lookup)) return false;
  return lookup!.phrase_analysis!.word_count >= 16 || lookup!.query.includes("\n");
}

export function readingSeconds(lookup: LookupResult | null): number {
  const analysis = lookup?.phrase_analysis;
  if (!analysis) return 0;
  return Math.max(1, Math.floor((analysis.word_count / 220) * 60 + 0.5));
}

export function rewriteStyles(paragraph: boolean): string[] {
  const styles = ["shorter", "clearer", "formal", "grammar"];
  return paragraph ? ["summarize", ...styles] : styles;
}

export function styleLabel(style: string): string {
  return style === "grammar" ? "Fix Grammar" : style.charAt(0).toUpperCase() + style.slice(1);
}

export function canSwap(quickSearch: boolean, selection: CapturedSelection | null): boolean {
  return !quickSearch && selection !== null && selection.is_editable && selection.target_hwnd !== 0;
}

export function withoutExe(name: string): string {
  return name.replace(/\.exe$/i, "");
}

export function posAbbrev(pos: string): string {
  return pos === "noun" ? "n" : pos === "verb" ? "v" : pos;
}

export function footerText(lookup: LookupResult | null): string {
  if (!lookup) return "Offline Lexicon";
  const source = lookup.source === "custom" ? "Custom Glossary" : "Offline Lexicon";
  return `${source} · ${(lookup.lookup_ms ?? 0).toFixed(1)}ms`;
}

/** Drill-down history after pushing `current`: the newest nine at most. */
export function pushHistory(history: LookupResult[], current: LookupResult): LookupResult[] {
  return [...history, current].slice(-MAX_HISTORY);
}
