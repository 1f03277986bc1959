// The page's one way to the program: the `window.vorlane` object the shell
// injects before any script runs. Nothing else in the page touches it, so
// tests swap in a fake by defining `window.vorlane` first.

export type WindowLabel = "pill" | "popover" | "dashboard";
export type Platform = "windows" | "linux";

export interface VorlaneBridge {
  label: WindowLabel;
  platform?: Platform;
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  window: {
    minimize(): Promise<void>;
    hide(): Promise<void>;
    startDragging(): Promise<void>;
  };
}

declare global {
  interface Window {
    vorlane?: VorlaneBridge;
  }
}

// ------------------------------------------------------------------ records

export interface AppSettings {
  trigger_pill: boolean;
  trigger_ctrl_right_click: boolean;
  trigger_double_copy: boolean;
  paragraph_mode_enabled: boolean;
  global_shortcut: string;
  pill_auto_hide_ms: number;
  launch_at_startup: boolean;
  theme: string;
  theme_preset: string;
  ai_provider: string;
  ai_api_key: string;
  has_ai_api_key: boolean;
  ai_endpoint: string;
  ai_model: string;
  secondary_language: string;
}

export interface Sense {
  pos: string;
  definition: string;
  example: string | null;
  synonyms: string[];
  antonyms: string[];
  rank: number;
}

export interface WordDerivation {
  word: string;
  pos: string;
}

export interface ClutterFix {
  original: string;
  concise: string;
  reason: string;
}

export interface PhraseAnalysis {
  word_count: number;
  char_count: number;
  clutter_fixes: ClutterFix[];
  simplified_phrase: string | null;
}

export interface LookupResult {
  query: string;
  lemma: string;
  phonetic: string | null;
  found: boolean;
  senses: Sense[];
  synonym_freqs: Record<string, number>;
  derivations: WordDerivation[];
  suggestions: string[];
  code_tokens: string[];
  phrase_analysis: PhraseAnalysis | null;
  source: string;
  lookup_ms: number | null;
  is_stowed: boolean;
}

export interface CapturedSelection {
  selected_text: string;
  context_sentence: string | null;
  is_editable: boolean;
  source_app: string;
  target_hwnd: number;
  cursor_x: number;
  cursor_y: number;
}

export interface PopoverData {
  quick_search: boolean;
  selection: CapturedSelection | null;
  lookup: LookupResult | null;
}

export interface StowedWord {
  id: number;
  word: string;
  selected_pos: string | null;
  definition: string;
  synonyms: string[];
  context_sentence: string | null;
  source_app: string | null;
  created_at: string;
}

export interface RecentLookup {
  word: string;
  looked_up_at: string;
}

export interface CustomWord {
  id: number;
  word: string;
  pos: string;
  definition: string;
  synonyms: string[];
  created_at: string;
}

export interface BlacklistedApp {
  id: number;
  process_name: string;
  display_name: string | null;
}

export interface RunningApp {
  process_name: string;
  window_title: string;
}

export interface PortableInfo {
  is_portable: boolean;
  data_path: string;
}

export interface LexiconStats {
  word_count: number;
  sense_count: number;
  size_bytes: number;
}

export interface SwapResult {
  action: "copied" | "swapped";
  final_word: string;
}

export interface ContextExplanation {
  contextual_meaning: string;
  better_alternatives: string[];
  native_gloss: string | null;
  provider_used: string;
}

export interface RewriteResult {
  rewritten: string;
  style: string;
  provider_used: string;
}

export interface OllamaStatus {
  installed: boolean;
  running: boolean;
  exe_path: string | null;
  installed_models: string[];
}

export interface OllamaProgress {
  stage: string;
  percent: number | null;
  detail: string;
}

export interface UpdateInfo {
  current_version: string;
  latest_version: string;
  update_available: boolean;
  download_url: string;
  changelog_url: string;
  exe_size: string;
}

export interface BackendEvents {
  "selection-detected": CapturedSelection;
  "popover-data": PopoverData;
  // A sample card, drawn while the card's window is off screen before its
  // first showing, so the first real card finds the page warm.
  "popover-warm-up": PopoverData;
  "settings-updated": AppSettings;
  "dashboard-tab": string;
  "confirm-exit": null;
  "ollama-progress": OllamaProgress;
  // Linux: where a download (an export) was saved, or why it was not.
  "download-finished": { path: string | null; error: string | null };
}

export type BackendEventName = keyof BackendEvents;

// ------------------------------------------------------------------ core

function bridge(): VorlaneBridge {
  const b = window.vorlane;
  if (!b) throw "The Vorlane bridge is not available.";
  return b;
}

/** The window's label; throws when the shell gave none. */
export function windowLabel(): string {
  const label = bridge().label;
  if (typeof label !== "string") throw "No window label.";
  return label;
}

export function platform(): Platform {
  return window.vorlane?.platform === "linux" ? "linux" : "windows";
}

// Failures reach callers as the program's own text, so views can show it as is.
function asText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * The settings the program served the page with, so its first frame is drawn
 * in them without a call; null when the page came without them (then it asks).
 */
export function startSettings(): AppSettings | null {
  const block = document.getElementById("vorlane-page-data");
  if (!block?.textContent) return null;
  try {
    const data = JSON.parse(block.textContent) as { settings?: AppSettings };
    return data && typeof data.settings === "object" && data.settings !== null ? data.settings : null;
  } catch {
    return null;
  }
}

const EVENT_NAMES: BackendEventName[] = [
  "selection-detected",
  "popover-data",
  "popover-warm-up",
  "settings-updated",
  "dashboard-tab",
  "confirm-exit",
  "ollama-progress",
  "download-finished",
];

interface Fanout {
  handlers: Set<(payload: unknown) => void>;
  /** The newest event that came before any view listened to its name. */
  early: { payload: unknown } | null;
  heard: boolean;
}
let early: { bridge: VorlaneBridge; fanouts: Map<string, Fanout> } | null = null;

/**
 * Listens to every event from the page's start, before its views mount. A
 * window made when it is first shown is sent its data while its page still
 * starts: the newest event of each name waits for the first view that listens
 * to it. Later events go to the views listening at the time, as before.
 */
export function listenEarly(): void {
  const b = window.vorlane;
  if (!b || early?.bridge === b) return;
  const fanouts = new Map<string, Fanout>();
  early = { bridge: b, fanouts };
  for (const name of EVENT_NAMES) {
    const fanout: Fanout = { handlers: new Set(), early: null, heard: false };
    fanouts.set(name, fanout);
    b.listen(name, (payload) => {
      if (fanout.handlers.size === 0) {
        if (!fanout.heard) fanout.early = { payload };
        return;
      }
      for (const handler of Array.from(fanout.handlers)) {
        try {
          handler(payload);
        } catch (error) {
          console.error(error);
        }
      }
    }).catch(() => {});
  }
}

export async function invoke<T>(command: string, args?: object): Promise<T> {
  try {
    return (await bridge().invoke(command, args)) as T;
  } catch (error) {
    throw asText(error);
  }
}

export function listen<K extends BackendEventName>(
  event: K,
  handler: (payload: BackendEvents[K]) => void,
): Promise<() => void> {
  const fanout = early && early.bridge === window.vorlane ? early.fanouts.get(event) : undefined;
  if (fanout) {
    const h = handler as (payload: unknown) => void;
    fanout.handlers.add(h);
    fanout.heard = true;
    const waiting = fanout.early;
    fanout.early = null;
    if (waiting) h(waiting.payload);
    return Promise.resolve(() => {
      fanout.handlers.delete(h);
    });
  }
  try {
    return bridge().listen(event, handler as (payload: unknown) => void);
  } catch (error) {
    return Promise.reject(asText(error));
  }
}

export const appWindow = {
  minimize: async (): Promise<void> => bridge().window.minimize(),
  hide: async (): Promise<void> => bridge().window.hide(),
  startDragging: async (): Promise<void> => bridge().window.startDragging(),
};

// ------------------------------------------------------------------ commands

export const commands = {
  lookupWord: (word: string) => invoke<LookupResult>("lookup_word", { word }),
  hidePill: () => invoke<null>("hide_pill"),
  hidePopover: () => invoke<null>("hide_popover"),
  swapWord: (args: {
    targetHwnd: number;
    originalWord: string;
    replacement: string;
    isEditable: boolean;
    keepSelected?: boolean | null;
  }) => invoke<SwapResult>("swap_word", args),
  copyToClipboard: (text: string) => invoke<null>("copy_to_clipboard", { text }),
  toggleStowWord: (args: {
    word: string;
    selectedPos: string | null;
    definition: string;
    synonyms: string[];
    contextSentence: string | null;
    sourceApp: string | null;
  }) => invoke<boolean>("toggle_stow_word", args),
  listStowedWords: (search: string | null) => invoke<StowedWord[]>("list_stowed_words", { search }),
  deleteStowedWord: (id: number) => invoke<null>("delete_stowed_word", { id }),
  listBlacklistedApps: () => invoke<BlacklistedApp[]>("list_blacklisted_apps"),
  addBlacklistedApp: (processName: string, displayName: string | null) =>
    invoke<null>("add_blacklisted_app", { processName, displayName }),
  removeBlacklistedApp: (processName: string) => invoke<null>("remove_blacklisted_app", { processName }),
  resizePopoverHeight: (height: number) => invoke<null>("resize_popover_height", { height }),
  listRecentLookups: () => invoke<RecentLookup[]>("list_recent_lookups"),
  clearRecentLookups: () => invoke<null>("clear_recent_lookups"),
  listCustomWords: () => invoke<CustomWord[]>("list_custom_words"),
  upsertCustomWord: (word: string, pos: string, definition: string, synonyms: string[]) =>
    invoke<null>("upsert_custom_word", { word, pos, definition, synonyms }),
  deleteCustomWord: (id: number) => invoke<null>("delete_custom_word", { id }),
  getPortableInfo: () => invoke<PortableInfo>("get_portable_info"),
  openPopoverFromPill: () => invoke<null>("open_popover_from_pill"),
  openQuickLookup: () => invoke<null>("open_quick_lookup"),
  openDashboard: (tab?: string) => invoke<null>("open_dashboard", tab === undefined ? {} : { tab }),
  setPopoverPinned: (pinned: boolean) => invoke<null>("set_popover_pinned", { pinned }),
  listRunningApps: () => invoke<RunningApp[]>("list_running_apps"),
  getLexiconStats: () => invoke<LexiconStats>("get_lexicon_stats"),
  getSettings: () => invoke<AppSettings>("get_settings"),
  saveSettings: (settings: AppSettings) => invoke<null>("save_settings", { settings }),
  setAiApiKey: (apiKey: string) => invoke<null>("set_ai_api_key", { apiKey }),
  clearAiApiKey: () => invoke<null>("clear_ai_api_key"),
  openExternalUrl: (url: string) => invoke<null>("open_external_url", { url }),
  quitApp: () => invoke<null>("quit_app"),
  cancelOllamaTask: () => invoke<null>("cancel_ollama_task"),
  checkAppUpdate: () => invoke<UpdateInfo>("check_app_update"),
  explainInContext: (word: string, contextSentence: string | null, sourceApp: string | null) =>
    invoke<ContextExplanation>("explain_in_context", { word, contextSentence, sourceApp }),
  rewritePhrase: (phrase: string, style: string) => invoke<RewriteResult>("rewrite_phrase", { phrase, style }),
  checkOllamaStatus: (endpoint: string) => invoke<OllamaStatus>("check_ollama_status", { endpoint }),
  startOllama: (endpoint: string) => invoke<OllamaStatus>("start_ollama", { endpoint }),
  installOllama: (endpoint: string) => invoke<OllamaStatus>("install_ollama", { endpoint }),
  pullOllamaModel: (endpoint: string, model: string) => invoke<OllamaStatus>("pull_ollama_model", { endpoint, model }),
  deleteOllamaModel: (endpoint: string, model: string) =>
    invoke<OllamaStatus>("delete_ollama_model", { endpoint, model }),
};
