import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import {
  AlertCircle,
  ArrowLeft,
  Bookmark,
  Check,
  Clock,
  CodeXml,
  Ellipsis,
  LoaderCircle,
  Pin,
  Search,
  Sparkles,
  Volume2,
  WandSparkles,
} from "lucide-react";
import {
  commands,
  startSettings,
  type CapturedSelection,
  type ContextExplanation,
  type LookupResult,
  type PopoverData,
  type RecentLookup,
  type RewriteResult,
} from "../bridge";
import { useBackendEvent } from "../frame/useBackendEvent";
import { speak } from "../speech";
import { AlternatesPanel } from "./AlternatesPanel";
import { ExplainPanel } from "./ExplainPanel";
import { SenseList } from "./SenseList";
import {
  alternatesOf,
  canSwap as canSwapOf,
  footerText,
  isParagraph,
  isPhrase as isPhraseOf,
  oppositesOf,
  partsOfSpeech,
  pushHistory,
  readingSeconds,
  rewriteStyles,
  sensesOfPart,
  styleLabel,
  withoutExe,
} from "./logic";

export const QUICK_SEARCH_DELAY_MS = 60;
const FOCUS_DELAY_MS = 30;
const TOAST_MS = 1300;
const PAUSE_HIDE_MS = 750;

interface Toast {
  text: string;
  error: boolean;
}

const ignore = (p: Promise<unknown>) => {
  p.catch(() => {});
};

/** The window's height for the card: its rendered height, to the next whole pixel, and the margin. */
const windowHeightFor = (card: HTMLElement) => Math.ceil(card.getBoundingClientRect().height) + 18;

/** 1 to 5 from the digit row or the keypad, Shift or not (Shift+1 types "!"), else 0. */
export function numberKey(e: Pick<KeyboardEvent, "key" | "code">): number {
  if (/^[1-5]$/.test(e.key)) return Number(e.key);
  const m = /^(?:Digit|Numpad)([1-5])$/.exec(e.code ?? "");
  return m ? Number(m[1]) : 0;
}

/** Scrolls the card's body just enough to show the element, its top first when it is taller than the body. */
export function revealInBody(body: HTMLElement | null, el: HTMLElement | null) {
  if (!body || !el || el.childElementCount === 0) return;
  const b = body.getBoundingClientRect();
  const r = el.getBoundingClientRect();
  if (r.bottom > b.bottom) body.scrollTop += Math.min(r.bottom - b.bottom, r.top - b.top);
  else if (r.top < b.top) body.scrollTop -= b.top - r.top;
}

export function PopoverView() {
  const [quickSearch, setQuickSearch] = useState(false);
  const [query, setQuery] = useState("");
  const [selection, setSelection] = useState<CapturedSelection | null>(null);
  const [lookup, setLookup] = useState<LookupResult | null>(null);
  const [activePos, setActivePos] = useState("");
  const [senseIdx, setSenseIdx] = useState(0);
  const [stowed, setStowed] = useState(false);
  const [pinned, setPinned] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [toast, setToast] = useState<Toast | null>(null);
  const [showNumbers, setShowNumbers] = useState(false);
  const [history, setHistory] = useState<LookupResult[]>([]);
  const [recent, setRecent] = useState<RecentLookup[]>([]);
  // The settings the page came with, if it did: the provider without a call.
  const [startedWithSettings] = useState(() => startSettings());
  const [provider, setProvider] = useState(startedWithSettings?.ai_provider ?? "offline");
  const [explainOpen, setExplainOpen] = useState(false);
  const [explainLoading, setExplainLoading] = useState(false);
  const [explainError, setExplainError] = useState<string | null>(null);
  const [explanation, setExplanation] = useState<ContextExplanation | null>(null);
  const [rewriteLoading, setRewriteLoading] = useState(false);
  const [rewriteResult, setRewriteResult] = useState<RewriteResult | null>(null);
  const [rewriteError, setRewriteError] = useState<string | null>(null);
  // Counts card intakes: a new card gets a fresh sense list and opens at its top.
  const [cardSerial, setCardSerial] = useState(0);

  const cardRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const rewriteOutcomeRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const shownAlternates = useRef<string[]>([]);
  const quickTimer = useRef<number | undefined>(undefined);

  // ------------------------------------------------------------ derived

  const headWord = lookup?.lemma || selection?.selected_text || "";
  const parts = partsOfSpeech(lookup);
  const senses = sensesOfPart(lookup, activePos);
  const alternates = alternatesOf(senses, senseIdx);
  const opposites = oppositesOf(senses, senseIdx);
  const swappable = canSwapOf(quickSearch, selection);
  const phrase = isPhraseOf(lookup);
  const paragraph = isParagraph(lookup);

  // ------------------------------------------------------------ actions

  const showToast = useCallback((text: string, error = false) => {
    setToast({ text, error });
    // Each toast has its own timer; an earlier one may end a later toast early.
    window.setTimeout(() => setToast(null), TOAST_MS);
  }, []);

  const applyLookup = useCallback((result: LookupResult | null) => {
    setLookup(result);
    setStowed(result?.is_stowed ?? false);
    setSenseIdx(0);
    setRewriteResult(null);
    setRewriteError(null);
    setActivePos(result?.senses[0]?.pos ?? "");
  }, []);

  const loadRecent = useCallback(() => {
    commands.listRecentLookups().then(setRecent, () => {});
  }, []);

  const swap = async (replacement: string, keepSelected = false) => {
    const originalWord = selection?.selected_text || lookup?.lemma || replacement;
    try {
      const result = await commands.swapWord({
        targetHwnd: selection?.target_hwnd ?? 0,
        originalWord,
        replacement,
        isEditable: swappable,
        keepSelected,
      });
      if (result.action === "copied") showToast(`Copied “${result.final_word}”`);
      else if (keepSelected) showToast(`Auditioning “${result.final_word}”`);
    } catch {
      // The swap did not happen: still leave the word on the clipboard, and say so only if it is there.
      try {
        await commands.copyToClipboard(replacement);
        showToast(`Copied “${replacement}”`);
      } catch (copyError) {
        showToast(String(copyError), true);
      }
    }
  };

  const drillDown = (word: string) => {
    if (lookup) setHistory((h) => pushHistory(h, lookup));
    setExplainOpen(false);
    commands.lookupWord(word).then(applyLookup, () => {});
  };

  const back = () => {
    if (history.length === 0) return;
    const newest = history[history.length - 1];
    setHistory(history.slice(0, -1));
    applyLookup(newest);
  };

  const setPin = (next: boolean) => {
    setPinned(next);
    ignore(commands.setPopoverPinned(next));
  };

  const selectedDefinition = () => (senses[senseIdx] ?? senses[0])?.definition;

  const toggleStow = () => {
    if (!lookup) return;
    const definition = selectedDefinition() || lookup.senses[0]?.definition || "Saved word";
    commands
      .toggleStowWord({
        word: lookup.lemma || lookup.query,
        selectedPos: activePos || null,
        definition,
        synonyms: alternates.slice(0, 6),
        contextSentence: selection?.context_sentence ?? null,
        sourceApp: selection?.source_app || null,
      })
      .then((now) => {
        setStowed(now);
        showToast(now ? "Stowed to Vault" : "Removed from Vault");
      }, () => {});
  };

  const copyDefinition = async () => {
    setMenuOpen(false);
    const definition = lookup ? selectedDefinition() || lookup.senses[0]?.definition : undefined;
    if (!lookup || !definition) return;
    try {
      await commands.copyToClipboard(`${lookup.lemma} (${activePos}): ${definition}`);
      showToast("Definition copied");
    } catch (error) {
      showToast(String(error), true);
    }
  };

  const pauseInSource = () => {
    const app = selection?.source_app;
    if (!app) return;
    setMenuOpen(false);
    ignore(commands.addBlacklistedApp(app, withoutExe(app)));
    showToast(`Paused in ${app}`);
    window.setTimeout(() => ignore(commands.hidePopover()), PAUSE_HIDE_MS);
  };

  const explain = () => {
    const word = lookup?.lemma || selection?.selected_text || "";
    if (!word) return;
    setExplainOpen(true);
    setExplainLoading(true);
    setExplainError(null);
    commands
      .explainInContext(word, selection?.context_sentence ?? null, selection?.source_app ?? null)
      .then(setExplanation, (error) => setExplainError(String(error)))
      .finally(() => setExplainLoading(false));
  };

  const rewrite = (style: string) => {
    const text = lookup?.query || selection?.selected_text || "";
    if (!text) return;
    setRewriteLoading(true);
    setRewriteError(null);
    commands
      .rewritePhrase(text, style)
      .then(setRewriteResult, (error) => setRewriteError(String(error)))
      .finally(() => setRewriteLoading(false));
  };

  const pronounce = () => {
    const text = lookup?.lemma || selection?.selected_text || "";
    if (text) speak(text, 0.95);
  };

  // ------------------------------------------------------------ events

  useEffect(() => {
    if (startedWithSettings === null) commands.getSettings().then((s) => setProvider(s.ai_provider), () => {});
  }, [startedWithSettings]);

  useBackendEvent("settings-updated", (s) => setProvider(s.ai_provider));

  const showCard = (data: PopoverData) => {
    setCardSerial((n) => n + 1);
    setQuickSearch(data.quick_search);
    setSelection(data.selection);
    setHistory([]);
    setMenuOpen(false);
    setExplainOpen(false);
    setExplanation(null);
    setExplainError(null);
    applyLookup(data.lookup);
    window.clearTimeout(quickTimer.current);
    if (data.quick_search) {
      setQuery(data.selection?.selected_text ?? "");
      loadRecent();
      window.setTimeout(() => searchRef.current?.focus(), FOCUS_DELAY_MS);
    } else {
      setQuery("");
    }
  };
  // Rendered before the event returns: the card's window is shown after
  // the page's first frame since, which must hold this card.
  const showCardNow = (data: PopoverData) => flushSync(() => showCard(data));
  useBackendEvent("popover-data", showCardNow);
  // Drawn off screen, by the same path, so the first real card finds it warm.
  useBackendEvent("popover-warm-up", showCardNow);

  // Quick search: one look-up after a 60 ms pause in typing.
  useEffect(() => {
    if (!quickSearch) return;
    const text = query.trim();
    if (text === "") {
      applyLookup(null);
      loadRecent();
      return;
    }
    quickTimer.current = window.setTimeout(() => {
      commands.lookupWord(text).then(applyLookup, () => {});
    }, QUICK_SEARCH_DELAY_MS);
    return () => window.clearTimeout(quickTimer.current);
  }, [query, quickSearch, applyLookup, loadRecent]);

  // The body would otherwise keep the last card's scroll position. A new
  // card's height also goes to the window at once: the card's window is
  // shown while its page renders, and the observer below reports only on
  // the frame after the first one drawn there, so the card showed first at
  // the last card's height.
  useLayoutEffect(() => {
    if (bodyRef.current) bodyRef.current.scrollTop = 0;
    if (cardSerial > 0 && cardRef.current) ignore(commands.resizePopoverHeight(windowHeightFor(cardRef.current)));
  }, [cardSerial]);

  // A finished rewrite can land under the fold of a full-height card: scroll the body to it.
  useEffect(() => {
    if (!rewriteLoading) revealInBody(bodyRef.current, rewriteOutcomeRef.current);
  }, [rewriteLoading, rewriteResult, rewriteError]);

  // The window follows the card's height.
  useLayoutEffect(() => {
    const card = cardRef.current;
    if (!card || typeof ResizeObserver === "undefined") return;
    let frame = 0;
    const observer = new ResizeObserver(() => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        ignore(commands.resizePopoverHeight(windowHeightFor(card)));
      });
    });
    observer.observe(card);
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, []);

  // Keyboard: the newest closure answers, so it sees the current card.
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Alt") setShowNumbers(true);
    if (e.key === "Escape") {
      e.preventDefault();
      if (pinned) setPin(false);
      ignore(commands.hidePopover());
      return;
    }
    if (document.activeElement === searchRef.current && searchRef.current !== null) return;
    if (e.key === "Backspace" && history.length > 0) {
      e.preventDefault();
      back();
    } else if (e.key === "Tab" && parts.length > 1) {
      e.preventDefault();
      const next = parts[(parts.indexOf(activePos) + 1) % parts.length];
      setActivePos(next);
      setSenseIdx(0);
    } else if (numberKey(e) > 0 && !explainOpen) {
      const word = shownAlternates.current[numberKey(e) - 1];
      if (word !== undefined) {
        e.preventDefault();
        void swap(word, e.shiftKey);
      }
    }
  };
  const keyHandler = useRef(onKeyDown);
  keyHandler.current = onKeyDown;

  useEffect(() => {
    const down = (e: KeyboardEvent) => keyHandler.current(e);
    const up = (e: KeyboardEvent) => {
      if (e.key === "Alt") setShowNumbers(false);
    };
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
    };
  }, []);

  // ------------------------------------------------------------ view

  const iconButton = "flex h-7 w-7 items-center justify-center rounded-md text-vl-muted hover:bg-vl-hover hover:text-vl-ink";
  const explainLinkShown = headWord !== "" && !explainOpen && !phrase && provider !== "offline";

  const wordCard = (
    <div>
      <div className="flex items-start gap-2">
        <div className="flex min-w-0 flex-1 flex-wrap items-baseline gap-x-2 gap-y-0.5">
          <h2 className="min-w-0 max-w-full truncate text-[18px] font-semibold leading-tight text-vl-ink">{headWord}</h2>
          {lookup?.source === "custom" && (
            <span className="rounded bg-vl-hover px-1.5 py-px text-[10px] font-medium text-vl-muted">glossary</span>
          )}
          {lookup?.phonetic && <span className="font-mono-ipa text-[12px] text-vl-muted">{lookup.phonetic}</span>}
          <button type="button" title="Pronounce" aria-label="Pronounce" onClick={pronounce} className="self-center text-vl-muted hover:text-vl-ink">
            <Volume2 size={14} />
          </button>
        </div>
        <div className="relative flex shrink-0 items-center gap-0.5">
          <button
            type="button"
            title={pinned ? "Unpin popover" : "Pin popover open"}
            aria-label={pinned ? "Unpin popover" : "Pin popover open"}
            aria-pressed={pinned}
            onClick={() => setPin(!pinned)}
            className={pinned ? "flex h-7 w-7 items-center justify-center rounded-md bg-vl-accent text-vl-accent-fg" : iconButton}
          >
            <Pin size={14} />
          </button>
          <button
            type="button"
            title={stowed ? "Remove from Stowed Words" : "Stow word to Vault"}
            aria-label={stowed ? "Remove from Stowed Words" : "Stow word to Vault"}
            aria-pressed={stowed}
            onClick={toggleStow}
            className={iconButton}
          >
            <Bookmark size={14} fill={stowed ? "currentColor" : "none"} className={stowed ? "text-vl-accent" : ""} />
          </button>
          <button type="button" title="More actions" aria-label="More actions" aria-expanded={menuOpen} onClick={() => setMenuOpen(!menuOpen)} className={iconButton}>
            <Ellipsis size={15} />
          </button>
          {menuOpen && (
            <div role="menu" className="vl-fade-in absolute right-0 top-8 z-20 w-[176px] rounded-lg border border-vl-border bg-vl-bg py-1 text-[12.5px] text-vl-ink shadow-vl">
              {selection?.source_app && (
                <button type="button" role="menuitem" onClick={pauseInSource} className="block w-full truncate px-3 py-1.5 text-left hover:bg-vl-hover">
                  Pause in {withoutExe(selection.source_app)}
                </button>
              )}
              <button type="button" role="menuitem" onClick={() => void copyDefinition()} className="block w-full px-3 py-1.5 text-left hover:bg-vl-hover">
                Copy Definition
              </button>
              <button
                type="button"
                role="menuitem"
                onClick={() => {
                  setMenuOpen(false);
                  ignore(commands.openDashboard("vault"));
                }}
                className="block w-full px-3 py-1.5 text-left hover:bg-vl-hover"
              >
                Open Vorlane Vault
              </button>
            </div>
          )}
        </div>
      </div>
      {explainOpen ? (
        <ExplainPanel
          word={headWord}
          contextSentence={selection?.context_sentence ?? null}
          loading={explainLoading}
          error={explainError}
          data={explanation}
          isEditable={swappable}
          onBack={() => setExplainOpen(false)}
          onSelectWord={(w) => void swap(w, false)}
        />
      ) : lookup?.found ? (
        <>
          <SenseList
            key={cardSerial}
            senses={lookup.senses}
            activePos={activePos}
            selectedSenseIdx={senseIdx}
            onSelectPos={(pos) => {
              setActivePos(pos);
              setSenseIdx(0);
            }}
            onSelectSense={setSenseIdx}
          />
          <AlternatesPanel
            synonyms={alternates}
            antonyms={opposites}
            derivations={lookup.derivations ?? []}
            synonymFreqs={lookup.synonym_freqs ?? {}}
            isEditable={swappable}
            showNumbers={showNumbers}
            onSelectWord={(w, keep) => void swap(w, keep)}
            onDrillDown={drillDown}
            shownRef={shownAlternates}
          />
        </>
      ) : (
        <div className="mt-2">
          <p className="text-[13px] text-vl-muted">No offline lexicon entry for “{headWord}”.</p>
          {lookup && lookup.suggestions.length > 0 && (
            <div className="mt-3">
              <div className="flex items-center justify-between">
                <span className="text-[10px] font-semibold uppercase tracking-[0.08em] text-vl-muted">Did you mean</span>
                <span className="font-mono-ipa text-[9.5px] text-vl-muted">{swappable ? "Click to fix · Ctrl lookup" : "Click to look up"}</span>
              </div>
              <div className="mt-2 flex flex-wrap gap-1.5">
                {lookup.suggestions.map((s) => (
                  <button
                    key={s}
                    type="button"
                    onClick={(e) => (swappable && !e.ctrlKey && !e.metaKey ? void swap(s, false) : drillDown(s))}
                    className="rounded-md bg-vl-hover px-2 py-[3px] text-[12.5px] text-vl-ink hover:bg-vl-accent hover:text-vl-accent-fg"
                  >
                    {s}
                  </button>
                ))}
              </div>
            </div>
          )}
          {provider !== "offline" && (
            <button type="button" onClick={explain} className="mt-3 inline-flex items-center gap-1 text-[12px] font-medium text-vl-accent hover:underline">
              <Sparkles size={13} />
              Explain in context with AI →
            </button>
          )}
        </div>
      )}
    </div>
  );

  const analysis = lookup?.phrase_analysis;
  const phraseCard = phrase && analysis && (
    <div>
      <div className="flex items-center gap-2">
        <WandSparkles size={14} className="text-vl-muted" />
        <span className="text-[11px] font-semibold uppercase tracking-[0.08em] text-vl-muted">
          {paragraph ? "Paragraph Mode" : "Phrase Mode"}
        </span>
        <span className="font-mono-ipa ml-auto text-[10.5px] text-vl-muted">
          {analysis.word_count}w · {analysis.char_count}c{paragraph ? ` · ~${readingSeconds(lookup)}s` : ""}
        </span>
        <button
          type="button"
          title={pinned ? "Unpin popover" : "Pin popover"}
          aria-label={pinned ? "Unpin popover" : "Pin popover"}
          aria-pressed={pinned}
          onClick={() => setPin(!pinned)}
          className={`flex h-6 w-6 items-center justify-center rounded-md ${pinned ? "bg-vl-accent text-vl-accent-fg" : "text-vl-muted hover:bg-vl-hover hover:text-vl-ink"}`}
        >
          <Pin size={13} />
        </button>
      </div>
      <p className={`mt-2 border-l-2 border-vl-border pl-2.5 text-[12.5px] italic text-vl-ink ${paragraph ? "line-clamp-4" : "line-clamp-3"}`}>
        “{lookup!.query}”
      </p>
      {analysis.simplified_phrase && (
        <div className="mt-3 rounded-lg bg-vl-hover p-2.5">
          <div className="flex items-center justify-between">
            <span className="text-[10px] font-semibold uppercase tracking-[0.08em] text-vl-muted">Concise Suggestion (Offline)</span>
            <button type="button" onClick={() => void swap(analysis.simplified_phrase!, false)} className="text-[11px] font-medium text-vl-accent hover:underline">
              {swappable ? "Swap in place" : "Copy"}
            </button>
          </div>
          <p className="mt-1 text-[13px] font-medium text-vl-ink">{analysis.simplified_phrase}</p>
          {analysis.clutter_fixes.map((fix, i) => (
            <p key={`${fix.original}-${i}`} className="mt-1 text-[11.5px] text-vl-muted">
              “{fix.original}” → <b className="font-semibold text-vl-ink">{fix.concise}</b> <span className="opacity-75">({fix.reason})</span>
            </p>
          ))}
        </div>
      )}
      <div className="mt-3 border-t border-vl-border pt-2.5">
        <p className="text-[10px] font-semibold uppercase tracking-[0.08em] text-vl-muted">
          {provider === "offline" ? "AI Rewrites (Configure in Context AI)" : "Rewrite with AI"}
        </p>
        <div className="mt-2 flex flex-wrap gap-1.5">
          {rewriteStyles(paragraph).map((style) => (
            <button
              key={style}
              type="button"
              disabled={provider === "offline" || rewriteLoading}
              onClick={() => rewrite(style)}
              className="rounded-md border border-vl-border px-2 py-[3px] text-[11.5px] font-medium text-vl-ink enabled:hover:bg-vl-hover disabled:opacity-40"
            >
              {styleLabel(style)}
            </button>
          ))}
        </div>
        {rewriteLoading && (
          <p className="mt-2.5 flex items-center gap-2 text-[12px] text-vl-muted">
            <LoaderCircle size={14} className="animate-spin" />
            {paragraph ? "Processing paragraph…" : "Rewriting phrase…"}
          </p>
        )}
        <div ref={rewriteOutcomeRef}>
          {!rewriteLoading && rewriteError && <p className="mt-2.5 text-[12px] text-red-600 dark:text-red-400">{rewriteError}</p>}
          {!rewriteLoading && rewriteResult && (
            <div className="mt-2.5 rounded-lg border border-vl-border p-2.5">
              <p className="text-[13px] text-vl-ink">{rewriteResult.rewritten}</p>
              <button type="button" onClick={() => void swap(rewriteResult.rewritten, false)} className="mt-1.5 text-[11.5px] font-medium text-vl-accent hover:underline">
                {swappable ? "Replace phrase in place →" : "Copy rewrite →"}
              </button>
            </div>
          )}
        </div>
      </div>
    </div>
  );

  return (
    <div className="h-full w-full bg-transparent p-2">
      <div ref={cardRef} className="relative flex max-h-[442px] w-[360px] flex-col overflow-hidden rounded-[10px] border border-vl-border bg-vl-bg text-vl-ink shadow-vl">
        {quickSearch && (
          <div className="flex items-center gap-2 border-b border-vl-border px-4 py-2.5">
            <Search size={15} className="shrink-0 text-vl-muted" />
            <input
              ref={searchRef}
              value={query}
              onChange={(e) => setQuery(e.target.value)}
              placeholder="Type any word, typo, or phrase…"
              spellCheck={false}
              className="min-w-0 flex-1 bg-transparent text-[13.5px] text-vl-ink outline-none placeholder:text-vl-muted"
            />
          </div>
        )}
        <div ref={bodyRef} data-testid="card-body" className="min-h-0 flex-1 overflow-y-auto overflow-x-hidden px-4 py-3">
          {history.length > 0 && (
            <button type="button" onClick={back} className="mb-2 inline-flex max-w-full items-center gap-1 truncate text-[11.5px] text-vl-muted hover:text-vl-ink">
              <ArrowLeft size={13} className="shrink-0" />
              <span className="truncate">Back to {history[history.length - 1].lemma}</span>
            </button>
          )}
          {lookup && lookup.code_tokens.length >= 2 && (
            <div className="mb-2 flex flex-wrap items-center gap-1.5">
              <CodeXml size={14} className="text-vl-muted" />
              {lookup.code_tokens.map((token, i) => {
                const own = token.toLowerCase() === lookup.lemma.toLowerCase();
                return (
                  <button
                    key={`${token}-${i}`}
                    type="button"
                    onClick={() => drillDown(token)}
                    className={`font-mono-ipa rounded px-1.5 py-px text-[11px] ${own ? "bg-vl-accent text-vl-accent-fg" : "bg-vl-hover text-vl-ink hover:bg-vl-border"}`}
                  >
                    {token}
                  </button>
                );
              })}
            </div>
          )}
          {headWord !== "" ? (
            phrase ? phraseCard : wordCard
          ) : recent.length > 0 ? (
            <div>
              <p className="flex items-center gap-1.5 text-[10px] font-semibold uppercase tracking-[0.08em] text-vl-muted">
                <Clock size={12} />
                Recent Lookups
              </p>
              <div className="mt-2 flex flex-wrap gap-1.5">
                {recent.slice(0, 12).map((r, i) => (
                  <button
                    key={`${r.word}-${i}`}
                    type="button"
                    onClick={() => setQuery(r.word)}
                    className="rounded-md bg-vl-hover px-2 py-[3px] text-[12px] text-vl-ink hover:bg-vl-accent hover:text-vl-accent-fg"
                  >
                    {r.word}
                  </button>
                ))}
              </div>
            </div>
          ) : (
            <div className="py-5 text-center">
              <p className="text-[12.5px] text-vl-ink">Type a word above for instant offline lookup.</p>
              <p className="font-mono-ipa mt-1 text-[10.5px] text-vl-muted">147,500+ entries · &lt; 2 ms local SQLite</p>
            </div>
          )}
        </div>
        {toast && (
          <div
            role="status"
            className={`vl-fade-in absolute bottom-9 right-3 z-30 flex max-w-[300px] items-center gap-1.5 rounded-md px-2.5 py-1 text-[11px] font-medium shadow-vl ${
              toast.error ? "bg-red-600 text-white" : "bg-vl-accent text-vl-accent-fg"
            }`}
          >
            {toast.error ? <AlertCircle size={12} className="shrink-0" /> : <Check size={12} className="shrink-0" />}
            <span className="truncate">{toast.text}</span>
          </div>
        )}
        <div className="flex h-7 shrink-0 items-center justify-between border-t border-vl-border px-4 text-[10.5px] text-vl-muted">
          <span className="truncate">{footerText(lookup)}</span>
          <span className="flex items-center gap-3">
            {explainLinkShown && (
              <button type="button" onClick={explain} className="inline-flex items-center gap-1 font-medium text-vl-accent hover:underline">
                <Sparkles size={12} />
                Explain in context →
              </button>
            )}
            <span className="font-mono-ipa rounded border border-vl-border px-1 text-[9.5px]">Esc</span>
          </span>
        </div>
      </div>
    </div>
  );
}
