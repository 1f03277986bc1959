import type { AppSettings, CapturedSelection, LookupResult, Sense } from "../../src/bridge";

export const settings = (over: Partial<AppSettings> = {}): AppSettings => ({
  trigger_pill: true,
  trigger_ctrl_right_click: true,
  trigger_double_copy: true,
  paragraph_mode_enabled: true,
  global_shortcut: "Alt+D",
  pill_auto_hide_ms: 2800,
  launch_at_startup: false,
  theme: "light",
  theme_preset: "linear-neutral",
  ai_provider: "gemini",
  ai_api_key: "",
  has_ai_api_key: false,
  ai_endpoint: "http://127.0.0.1:11434",
  ai_model: "gemini-2.5-flash",
  secondary_language: "None",
  ...over,
});

export const sense = (pos: string, definition: string, synonyms: string[] = [], antonyms: string[] = []): Sense => ({
  pos,
  definition,
  example: null,
  synonyms,
  antonyms,
  rank: 0,
});

export const lookup = (lemma: string, over: Partial<LookupResult> = {}): LookupResult => ({
  query: lemma,
  lemma,
  phonetic: null,
  found: true,
  senses: [sense("adj", `meaning of ${lemma}`, ["glad", "cheerful", "joyful", "content"], ["sad"]), sense("noun", `noun sense of ${lemma}`, ["joy"])],
  synonym_freqs: {},
  derivations: [],
  suggestions: [],
  code_tokens: [],
  phrase_analysis: null,
  source: "lexicon",
  lookup_ms: 0.5,
  is_stowed: false,
  ...over,
});

export const selection = (text: string, over: Partial<CapturedSelection> = {}): CapturedSelection => ({
  selected_text: text,
  context_sentence: `A ${text} sentence.`,
  is_editable: true,
  source_app: "gedit",
  target_hwnd: 77,
  cursor_x: 10,
  cursor_y: 10,
  ...over,
});
