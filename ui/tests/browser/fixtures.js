// Records as the program answers them, for the page tests in the browser.

export const settings = {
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
};

const sense = (pos, definition, example, synonyms, antonyms, rank) => ({ pos, definition, example, synonyms, antonyms, rank });

export const found = {
  query: "happy",
  lemma: "happy",
  phonetic: "ˈhæpi",
  found: true,
  senses: [
    sense("adj", "enjoying or showing or marked by joy or pleasure", "a happy smile", ["glad", "cheerful", "joyful", "content", "delighted", "jubilant", "elated"], ["unhappy"], 1),
    sense("adj", "marked by good fortune", "a happy outcome", ["felicitous", "fortunate"], [], 2),
    sense("adj", "eagerly disposed to act or to be of service", "glad to help", ["glad"], [], 3),
    sense("adj", "well expressed and to the point", "a happy turn of phrase", ["felicitous"], [], 4),
    sense("noun", "a state of well-being and contentment", null, ["happiness", "felicity"], ["unhappiness"], 5),
  ],
  synonym_freqs: { glad: 60000, cheerful: 30000, joyful: 12000, content: 90000, delighted: 25000, jubilant: 2000, elated: 3000 },
  derivations: [
    { word: "happiness", pos: "noun" },
    { word: "happily", pos: "adv" },
  ],
  suggestions: [],
  code_tokens: [],
  phrase_analysis: null,
  source: "lexicon",
  lookup_ms: 0.4,
  is_stowed: false,
};

export const miss = {
  query: "recieve",
  lemma: "recieve",
  phonetic: null,
  found: false,
  senses: [],
  synonym_freqs: {},
  derivations: [],
  suggestions: ["receive", "relieve", "recite"],
  code_tokens: [],
  phrase_analysis: null,
  source: "lexicon",
  lookup_ms: 1.8,
  is_stowed: false,
};

export const phrase = {
  query: "in order to make a decision",
  lemma: "in order to make a decision",
  phonetic: null,
  found: false,
  senses: [],
  synonym_freqs: {},
  derivations: [],
  suggestions: [],
  code_tokens: [],
  phrase_analysis: {
    word_count: 6,
    char_count: 27,
    clutter_fixes: [
      { original: "in order to", concise: "to", reason: "Wordy infinitive" },
      { original: "make a decision", concise: "decide", reason: "Nominalization" },
    ],
    simplified_phrase: "to decide",
  },
  source: "lexicon",
  lookup_ms: 0.9,
  is_stowed: false,
};

const paragraphText =
  "At this point in time we would like to take this opportunity to inform all of the members of the team that the meeting has been moved.\nPlease plan accordingly.";

export const paragraph = {
  ...phrase,
  query: paragraphText,
  lemma: paragraphText,
  phrase_analysis: {
    word_count: 31,
    char_count: [...paragraphText].length,
    clutter_fixes: [
      { original: "at this point in time", concise: "now", reason: "Redundant phrase" },
      { original: "take this opportunity to", concise: "", reason: "Filler" },
    ],
    simplified_phrase: "Now we would like to inform all of the members of the team that the meeting has been moved.\nPlease plan accordingly.",
  },
};

export const selection = (text, extra = {}) => ({
  selected_text: text,
  context_sentence: `I was ${text} to see the results of the experiment.`,
  is_editable: true,
  source_app: "gedit",
  target_hwnd: 4194311,
  cursor_x: 600,
  cursor_y: 400,
  ...extra,
});

export const stowed = [
  {
    id: 3,
    word: "ephemeral",
    selected_pos: "adj",
    definition: "lasting a very short time",
    synonyms: ["fleeting", "transient", "momentary"],
    context_sentence: "Fame in the age of feeds is ephemeral.",
    source_app: "WINWORD.EXE",
    created_at: "2026-12-14 09:12:44",
  },
  {
    id: 2,
    word: "serendipity",
    selected_pos: "noun",
    definition: "good luck in making unexpected and fortunate discoveries",
    synonyms: [],
    context_sentence: null,
    source_app: null,
    created_at: "2026-12-12 18:03:10",
  },
  {
    id: 1,
    word: "mitigate",
    selected_pos: "verb",
    definition: "lessen or to try to lessen the seriousness or extent of",
    synonyms: ["palliate", "extenuate"],
    context_sentence: "We took steps to mitigate the risk of a release slip.",
    source_app: "code",
    created_at: "2026-12-10 11:40:00",
  },
];

export const recent = ["happy", "ephemeral", "recieve", "mitigate", "lucid", "tenacious", "candor"].map((word, i) => ({
  word,
  looked_up_at: `2026-12-15 10:0${i}:00`,
}));

export const customWords = [
  { id: 1, word: "QBR", pos: "noun", definition: "Quarterly business review", synonyms: ["quarterly review"], created_at: "2026-12-01 10:00:00" },
  { id: 2, word: "Vorlane", pos: "noun", definition: "A tray dictionary that swaps words in place", synonyms: [], created_at: "2026-12-02 10:00:00" },
];

export const pausedApps = [
  { id: 1, process_name: "ardour", display_name: "ardour" },
  { id: 2, process_name: "blender", display_name: "Blender" },
  { id: 3, process_name: "kdenlive", display_name: null },
];

export const runningApps = [
  { process_name: "firefox-esr", window_title: "Mozilla Firefox" },
  { process_name: "gedit", window_title: "notes.txt (~/Documents) - gedit" },
  { process_name: "xterm", window_title: "xterm" },
];

export const ollamaStatus = {
  installed: true,
  running: true,
  exe_path: "/home/user/.local/bin/ollama",
  installed_models: ["llama3.2:1b", "qwen2.5:1.5b"],
};

export const responses = {
  get_settings: settings,
  lookup_word: found,
  list_recent_lookups: recent,
  list_stowed_words: stowed,
  list_custom_words: customWords,
  list_blacklisted_apps: pausedApps,
  list_running_apps: runningApps,
  get_portable_info: { is_portable: false, data_path: "/home/user/.config/com.pellmoorstudios.vorlane/userdata.db" },
  get_lexicon_stats: { word_count: 147482, sense_count: 207016, size_bytes: 61865984 },
  check_app_update: {
    current_version: "3.8.3",
    latest_version: "3.8.3",
    update_available: false,
    download_url: "",
    changelog_url: "https://vorlane.pellmoorstudios.com/changelog",
    exe_size: "",
  },
  check_ollama_status: ollamaStatus,
  swap_word: { action: "swapped", final_word: "glad" },
  toggle_stow_word: true,
};
