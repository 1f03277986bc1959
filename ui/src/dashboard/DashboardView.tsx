import { useCallback, useEffect, useLayoutEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";
import {
  commands,
  startSettings,
  type AppSettings,
  type BlacklistedApp,
  type CustomWord,
  type LexiconStats,
  type OllamaProgress,
  type OllamaStatus,
  type PortableInfo,
  type RecentLookup,
  type RunningApp,
  type StowedWord,
  type UpdateInfo,
} from "../bridge";
import { applyTheme } from "../frame/theme";
import { useBackendEvent } from "../frame/useBackendEvent";
import { THEME_PRESETS, type ThemeCategory } from "../presets";
import { takeDashboardLoads } from "./firstLoads";
import { ExitDialog, MessageStrip, NavRail, TitleBar, UpdateBanner } from "./frame";
import { AboutTab } from "./tabs/AboutTab";
import { ContextAiTab } from "./tabs/ContextAiTab";
import { CustomGlossaryTab } from "./tabs/CustomGlossaryTab";
import { PausedAppsTab } from "./tabs/PausedAppsTab";
import { SettingsTab } from "./tabs/SettingsTab";
import { StowedWordsTab, sameWords } from "./tabs/StowedWordsTab";
import { TermsTab } from "./tabs/TermsTab";
import { TriggersTab, useShortcutCapture } from "./tabs/TriggersTab";
import { WhatsNewTab } from "./tabs/WhatsNewTab";
import { DotFieldCanvas } from "./tabs/DotFieldCanvas";

export const LOCAL_OLLAMA = "http://127.0.0.1:11434";
export const UPDATE_NOTIFY_KEY = "vorlane_update_notify";
const AUTO_CHECK_MS = 1800;
const SAVED_FLASH_MS = 1200;
const SEARCH_DELAY_MS = 100;

export const DEFAULT_SETTINGS: AppSettings = {
  trigger_pill: true,
  trigger_ctrl_right_click: true,
  trigger_double_copy: true,
  paragraph_mode_enabled: true,
  global_shortcut: "Alt+D",
  pill_auto_hide_ms: 2800,
  launch_at_startup: false,
  theme: "system",
  theme_preset: "linear-neutral",
  ai_provider: "offline",
  ai_api_key: "",
  has_ai_api_key: false,
  ai_endpoint: LOCAL_OLLAMA,
  ai_model: "gemini-2.5-flash",
  secondary_language: "None",
};

export const TAB_IDS = ["vault", "glossary", "triggers", "paused", "ai", "settings", "whatsnew", "terms", "about"] as const;
export type TabId = (typeof TAB_IDS)[number];

export interface GlossaryForm {
  word: string;
  pos: string;
  definition: string;
  synonyms: string;
}
export const EMPTY_GLOSSARY_FORM: GlossaryForm = { word: "", pos: "noun", definition: "", synonyms: "" };

type Setter<T> = Dispatch<SetStateAction<T>>;

function readAlertsOn(): boolean {
  try {
    return window.localStorage.getItem(UPDATE_NOTIFY_KEY) !== "0";
  } catch {
    return true;
  }
}

const ignore = (p: Promise<unknown>) => {
  p.catch(() => {});
};

/** Everything the tabs read and change; it all lives in the dashboard so it survives tab switches. */
export interface Dashboard {
  settings: AppSettings;
  setSettings: Setter<AppSettings>;
  persistSettings: (next: AppSettings) => void;
  openExternal: (url: string) => void;
  /** The scrolling content area around the active tab, once it is in the page. */
  contentArea: HTMLElement | null;
  // vault
  stowedWords: StowedWord[];
  /** Whether the vault has answered yet: until then it is not known to be empty. */
  stowedWordsHeard: boolean;
  searchText: string;
  setSearchText: Setter<string>;
  vaultMode: "list" | "flashcards";
  setVaultMode: Setter<"list" | "flashcards">;
  cardIndex: number;
  setCardIndex: Setter<number>;
  cardRevealed: boolean;
  setCardRevealed: Setter<boolean>;
  recentLookups: RecentLookup[];
  setRecentLookups: Setter<RecentLookup[]>;
  loadStowedWords: (search: string) => void;
  // glossary
  customWords: CustomWord[];
  glossaryForm: GlossaryForm;
  setGlossaryForm: Setter<GlossaryForm>;
  loadCustomWords: () => void;
  // paused apps
  pausedApps: BlacklistedApp[];
  runningApps: RunningApp[];
  processNameInput: string;
  setProcessNameInput: Setter<string>;
  loadPausedApps: () => void;
  loadRunningApps: () => void;
  // triggers
  capturingShortcut: boolean;
  setCapturingShortcut: Setter<boolean>;
  // context AI
  ollamaStatus: OllamaStatus | null;
  setOllamaStatus: Setter<OllamaStatus | null>;
  ollamaBusy: boolean;
  setOllamaBusy: Setter<boolean>;
  ollamaProgress: OllamaProgress | null;
  setOllamaProgress: Setter<OllamaProgress | null>;
  ollamaError: string | null;
  setOllamaError: Setter<string | null>;
  apiKeyInput: string;
  setApiKeyInput: Setter<string>;
  replacingKey: boolean;
  setReplacingKey: Setter<boolean>;
  keyVaultMessage: string | null;
  showKeyVaultMessage: (text: string | null, ms?: number) => void;
  advancedOpen: boolean;
  setAdvancedOpen: Setter<boolean>;
  // settings and about
  presetCategory: ThemeCategory;
  setPresetCategory: Setter<ThemeCategory>;
  portableInfo: PortableInfo | null;
  lexiconStats: LexiconStats | null;
}

export function DashboardView() {
  const [activeTab, setActiveTab] = useState<TabId>("vault");
  const [railMenuOpen, setRailMenuOpen] = useState(false);
  const [exitDialogOpen, setExitDialogOpen] = useState(false);
  // The settings the page came with, if it did: no call before they are shown.
  const [start] = useState(startSettings);
  const [settings, setSettings] = useState<AppSettings>(start ?? DEFAULT_SETTINGS);
  const [savedFlash, setSavedFlash] = useState(false);
  const [updateAlertsOn, setUpdateAlertsOn] = useState(readAlertsOn);
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [checkingUpdate, setCheckingUpdate] = useState(false);
  const [updateMessage, setUpdateMessage] = useState<string | null>(null);
  const [updateBannerDismissed, setUpdateBannerDismissed] = useState(false);

  // What the page asked for as it started; answered, the first frame shows it.
  const [first] = useState(takeDashboardLoads);
  const [stowedWords, setStowedWords] = useState<StowedWord[]>(() =>
    first?.stowed.settled?.ok ? first.stowed.settled.value : [],
  );
  const [stowedWordsHeard, setStowedWordsHeard] = useState(() => first?.stowed.settled != null);
  const [searchText, setSearchText] = useState("");
  const [vaultMode, setVaultMode] = useState<"list" | "flashcards">("list");
  const [cardIndex, setCardIndex] = useState(0);
  const [cardRevealed, setCardRevealed] = useState(false);
  const [recentLookups, setRecentLookups] = useState<RecentLookup[]>(() =>
    first?.recent.settled?.ok ? first.recent.settled.value : [],
  );

  const [customWords, setCustomWords] = useState<CustomWord[]>([]);
  const [glossaryForm, setGlossaryForm] = useState<GlossaryForm>(EMPTY_GLOSSARY_FORM);
  const [pausedApps, setPausedApps] = useState<BlacklistedApp[]>([]);
  const [runningApps, setRunningApps] = useState<RunningApp[]>([]);
  const [processNameInput, setProcessNameInput] = useState("");
  const [capturingShortcut, setCapturingShortcut] = useState(false);

  const [ollamaStatus, setOllamaStatus] = useState<OllamaStatus | null>(null);
  const [ollamaBusy, setOllamaBusy] = useState(false);
  const [ollamaProgress, setOllamaProgress] = useState<OllamaProgress | null>(null);
  const [ollamaError, setOllamaError] = useState<string | null>(null);
  const [apiKeyInput, setApiKeyInput] = useState("");
  const [replacingKey, setReplacingKey] = useState(false);
  const [keyVaultMessage, setKeyVaultMessage] = useState<string | null>(null);
  const [advancedOpen, setAdvancedOpen] = useState(false);

  const [presetCategory, setPresetCategory] = useState<ThemeCategory>(
    () => THEME_PRESETS.find((p) => p.id === start?.theme_preset)?.category ?? "Professional",
  );
  const [portableInfo, setPortableInfo] = useState<PortableInfo | null>(null);
  const [lexiconStats, setLexiconStats] = useState<LexiconStats | null>(null);

  const savedTimer = useRef<number | undefined>(undefined);
  // State, not a ref: a list in the page's first render is laid out before the
  // area is set, and is drawn again, before the first frame, once it is.
  const [contentArea, setContentArea] = useState<HTMLElement | null>(null);
  const keyMessageTimer = useRef<number | undefined>(undefined);

  // ------------------------------------------------------------ loads

  const showStowedWords = useCallback((asked: Promise<StowedWord[]>) => {
    asked.then(
      (next) => {
        setStowedWords((shown) => (sameWords(shown, next) ? shown : next));
        setStowedWordsHeard(true);
      },
      () => setStowedWordsHeard(true),
    );
  }, []);
  const loadStowedWords = useCallback(
    (search: string) => showStowedWords(commands.listStowedWords(search === "" ? null : search)),
    [showStowedWords],
  );
  const loadRecentLookups = useCallback(() => {
    commands.listRecentLookups().then(setRecentLookups, () => {});
  }, []);
  const loadCustomWords = useCallback(() => {
    commands.listCustomWords().then(setCustomWords, () => {});
  }, []);
  const loadPausedApps = useCallback(() => {
    commands.listBlacklistedApps().then(setPausedApps, () => {});
  }, []);
  const loadRunningApps = useCallback(() => {
    commands.listRunningApps().then(setRunningApps, () => {});
  }, []);

  useEffect(() => {
    // The start's calls are not made again: their answers are taken, and one
    // the first render already showed changes nothing.
    if (!first) {
      loadStowedWords("");
      loadRecentLookups();
    } else {
      showStowedWords(first.stowed.promise);
      first.recent.promise.then(setRecentLookups, () => {});
    }
    loadCustomWords();
    loadPausedApps();
    loadRunningApps();
    commands.getPortableInfo().then(setPortableInfo, () => {});
    if (!start)
      commands.getSettings().then((loaded) => {
        setSettings(loaded);
        const preset = THEME_PRESETS.find((p) => p.id === loaded.theme_preset);
        if (preset) setPresetCategory(preset.category);
      }, () => {});
    commands.getLexiconStats().then(setLexiconStats, () => {});
  }, [first, start, showStowedWords, loadStowedWords, loadCustomWords, loadRecentLookups, loadPausedApps, loadRunningApps]);

  // The vault search asks the backend after a 100 ms pause in typing. The
  // whole vault was asked for as the view started: not again 100 ms later.
  const searchAsked = useRef(searchText);
  useEffect(() => {
    if (searchText === searchAsked.current) return;
    const timer = window.setTimeout(() => {
      searchAsked.current = searchText;
      loadStowedWords(searchText);
    }, SEARCH_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [searchText, loadStowedWords]);

  // ------------------------------------------------------------ shared operations

  const persistSettings = useCallback((next: AppSettings) => {
    setSettings(next);
    applyTheme(next.theme, next.theme_preset);
    commands.saveSettings(next).then(() => {
      setSavedFlash(true);
      window.clearTimeout(savedTimer.current);
      savedTimer.current = window.setTimeout(() => setSavedFlash(false), SAVED_FLASH_MS);
    }, () => {});
  }, []);

  const openExternal = useCallback((url: string) => ignore(commands.openExternalUrl(url)), []);

  const showKeyVaultMessage = useCallback((text: string | null, ms?: number) => {
    window.clearTimeout(keyMessageTimer.current);
    setKeyVaultMessage(text);
    if (ms !== undefined) keyMessageTimer.current = window.setTimeout(() => setKeyVaultMessage(null), ms);
  }, []);

  const checkForUpdates = useCallback(async (manual: boolean) => {
    setCheckingUpdate(true);
    if (manual) setUpdateMessage(null);
    try {
      const info = await commands.checkAppUpdate();
      setUpdateInfo(info);
      setUpdateBannerDismissed(false);
      if (manual)
        setUpdateMessage(
          info.update_available
            ? `Update v${info.latest_version} is available.`
            : `You are on the latest version (v${info.current_version}).`,
        );
    } catch {
      if (manual) setUpdateMessage("Could not reach Vorlane update server.");
    } finally {
      setCheckingUpdate(false);
    }
  }, []);

  useEffect(() => {
    if (!updateAlertsOn) return;
    const timer = window.setTimeout(() => void checkForUpdates(false), AUTO_CHECK_MS);
    return () => window.clearTimeout(timer);
  }, [updateAlertsOn, checkForUpdates]);

  const toggleUpdateAlerts = () => {
    const next = !updateAlertsOn;
    setUpdateAlertsOn(next);
    try {
      window.localStorage.setItem(UPDATE_NOTIFY_KEY, next ? "1" : "0");
    } catch {
      // storage refused: the choice holds for this run only
    }
  };

  // A fresh local-model status whenever the Ollama provider is chosen or its address changes.
  useEffect(() => {
    if (settings.ai_provider !== "ollama") return;
    const endpoint = settings.ai_endpoint.trim() === "" ? LOCAL_OLLAMA : settings.ai_endpoint;
    commands.checkOllamaStatus(endpoint).then(setOllamaStatus, () => {});
  }, [settings.ai_provider, settings.ai_endpoint]);

  // ------------------------------------------------------------ events

  useBackendEvent("dashboard-tab", (tab) => {
    if ((TAB_IDS as readonly string[]).includes(tab)) setActiveTab(tab as TabId);
    loadStowedWords(searchText);
    loadRecentLookups();
  });
  useBackendEvent("settings-updated", (next) => setSettings(next));
  useBackendEvent("confirm-exit", () => setExitDialogOpen(true));
  useBackendEvent("ollama-progress", (progress) => setOllamaProgress(progress));

  const d: Dashboard = {
    settings,
    setSettings,
    persistSettings,
    openExternal,
    contentArea,
    stowedWords,
    stowedWordsHeard,
    searchText,
    setSearchText,
    vaultMode,
    setVaultMode,
    cardIndex,
    setCardIndex,
    cardRevealed,
    setCardRevealed,
    recentLookups,
    setRecentLookups,
    loadStowedWords,
    customWords,
    glossaryForm,
    setGlossaryForm,
    loadCustomWords,
    pausedApps,
    runningApps,
    processNameInput,
    setProcessNameInput,
    loadPausedApps,
    loadRunningApps,
    capturingShortcut,
    setCapturingShortcut,
    ollamaStatus,
    setOllamaStatus,
    ollamaBusy,
    setOllamaBusy,
    ollamaProgress,
    setOllamaProgress,
    ollamaError,
    setOllamaError,
    apiKeyInput,
    setApiKeyInput,
    replacingKey,
    setReplacingKey,
    keyVaultMessage,
    showKeyVaultMessage,
    advancedOpen,
    setAdvancedOpen,
    presetCategory,
    setPresetCategory,
    portableInfo,
    lexiconStats,
  };

  useShortcutCapture(d);

  // One scrolling area serves every tab: each tab opens at its top, not where the last one was left.
  useLayoutEffect(() => {
    if (contentArea) contentArea.scrollTop = 0;
  }, [activeTab, contentArea]);

  const tab = (() => {
    switch (activeTab) {
      case "vault":
        return <StowedWordsTab d={d} />;
      case "glossary":
        return <CustomGlossaryTab d={d} />;
      case "triggers":
        return <TriggersTab d={d} />;
      case "paused":
        return <PausedAppsTab d={d} />;
      case "ai":
        return <ContextAiTab d={d} />;
      case "settings":
        return <SettingsTab d={d} />;
      case "whatsnew":
        return <WhatsNewTab />;
      case "terms":
        return <TermsTab />;
      case "about":
        return <AboutTab d={d} />;
    }
  })();

  const bannerShown = updateInfo?.update_available === true && !updateBannerDismissed;
  const stripShown = updateMessage !== null && updateInfo?.update_available !== true;

  return (
    <div className="flex h-full w-full flex-col overflow-hidden border border-vl-border bg-vl-bg text-vl-ink">
      <TitleBar savedFlash={savedFlash} onClose={() => setExitDialogOpen(true)} />
      <div className="flex min-h-0 flex-1">
        <NavRail
          activeTab={activeTab}
          onSelect={(id) => {
            setRailMenuOpen(false);
            setActiveTab(id);
          }}
          menuOpen={railMenuOpen}
          setMenuOpen={setRailMenuOpen}
          checkingUpdate={checkingUpdate}
          updateAlertsOn={updateAlertsOn}
          onCheckUpdates={() => void checkForUpdates(true)}
          onToggleAlerts={toggleUpdateAlerts}
          openExternal={openExternal}
        />
        <main ref={setContentArea} className="relative min-w-0 flex-1 overflow-y-auto">
          {activeTab === "about" && <DotFieldCanvas />}
          <div className="relative z-10 px-8 py-6">
            {bannerShown && updateInfo && (
              <UpdateBanner
                info={updateInfo}
                onDismiss={() => setUpdateBannerDismissed(true)}
                openLink={(url) => ignore(commands.openExternalUrl(url))}
              />
            )}
            {stripShown && <MessageStrip text={updateMessage!} onClose={() => setUpdateMessage(null)} />}
            {tab}
          </div>
        </main>
      </div>
      {exitDialogOpen && <ExitDialog onClose={() => setExitDialogOpen(false)} />}
    </div>
  );
}
