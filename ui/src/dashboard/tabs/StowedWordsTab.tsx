import { memo, useCallback, useDeferredValue, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useVirtualizer, type VirtualItem } from "@tanstack/react-virtual";
import { Clock, Download, GraduationCap, RotateCcw, Search, Trash2, Volume2 } from "lucide-react";
import { commands, type StowedWord } from "../../bridge";
import { useBackendEvent } from "../../frame/useBackendEvent";
import { speak } from "../../speech";
import { withoutExe } from "../../popover/logic";
import { TabHeader, buttonOutline, inputClass } from "../common";
import type { Dashboard } from "../DashboardView";
import { clozeSentence, downloadExport, type ExportFormat } from "../exports";

export function StowedWordsTab({ d }: { d: Dashboard }) {
  const words = d.stowedWords;
  const empty = words.length === 0;
  const flashcards = d.vaultMode === "flashcards" && !empty;

  const removeStowedWord = (id: number) => {
    commands
      .deleteStowedWord(id)
      .catch(() => {})
      .then(() => d.loadStowedWords(d.searchText));
  };
  // Rows are memoised: their remove handler must not change with every render.
  const removeRef = useRef(removeStowedWord);
  removeRef.current = removeStowedWord;
  const onRemove = useCallback((id: number) => removeRef.current(id), []);
  const clearRecent = () => {
    commands.clearRecentLookups().catch(() => {});
    d.setRecentLookups([]);
  };
  // Where the shell saved the export (WebView2 shows its own download bar).
  const [saved, setSaved] = useState<string | null>(null);
  useBackendEvent("download-finished", ({ path, error }) => setSaved(path ? `Saved to ${path}` : `Export failed: ${error ?? "unknown error"}`));
  const exportAs = (format: ExportFormat) => {
    setSaved(null);
    downloadExport(format, words);
  };
  const toggleMode = () => {
    d.setVaultMode(d.vaultMode === "list" ? "flashcards" : "list");
    d.setCardIndex(0);
    d.setCardRevealed(false);
  };

  const exportButton = "flex items-center gap-1.5 px-2.5 py-1.5 text-[12px] font-medium text-vl-ink enabled:hover:bg-vl-hover disabled:opacity-40";

  return (
    <div>
      <TabHeader title="Stowed Words" line="Your personal vocabulary vault saved from any desktop app.">
        <button
          type="button"
          disabled={empty}
          onClick={toggleMode}
          className={
            d.vaultMode === "flashcards"
              ? "inline-flex items-center gap-1.5 rounded-md bg-vl-accent px-3 py-1.5 text-[12px] font-medium text-vl-accent-fg disabled:opacity-40"
              : `${buttonOutline} !text-[12px]`
          }
        >
          {d.vaultMode === "flashcards" ? (
            "Back to List"
          ) : (
            <>
              <GraduationCap size={14} />
              Flashcards
            </>
          )}
        </button>
        <div className="flex overflow-hidden rounded-md border border-vl-border">
          <button type="button" disabled={empty} title="Export tab-separated Anki flashcard deck" onClick={() => exportAs("anki")} className={exportButton}>
            <Download size={13} />
            Anki TSV
          </button>
          <button type="button" disabled={empty} title="Export as Markdown" onClick={() => exportAs("md")} className={`${exportButton} border-l border-vl-border`}>
            MD
          </button>
          <button type="button" disabled={empty} title="Export as CSV" onClick={() => exportAs("csv")} className={`${exportButton} border-l border-vl-border`}>
            CSV
          </button>
        </div>
      </TabHeader>
      {saved && (
        <p role="status" className="mt-2 truncate text-right text-[11.5px] text-vl-muted" title={saved}>
          {saved}
        </p>
      )}

      {flashcards ? (
        <FlashcardReview d={d} />
      ) : (
        <>
          <div className="relative mt-5">
            <Search size={14} className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-vl-muted" />
            <input
              value={d.searchText}
              onChange={(e) => d.setSearchText(e.target.value)}
              placeholder="Search saved words, definitions, or sentences…"
              className={`${inputClass} pl-8`}
            />
          </div>
          {empty ? (
            // Before the vault's first answer it is not known to be empty: a
            // vault of words would first read "No stowed words yet."
            d.stowedWordsHeard && (
              <div className="py-14 text-center">
                <p className="text-[13.5px] font-medium text-vl-ink">No stowed words yet.</p>
                <p className="mx-auto mt-1 max-w-sm text-[12px] text-vl-muted">
                  Highlight any word in Chrome, Word, or VS Code and click the bookmark icon to stow it here.
                </p>
              </div>
            )
          ) : (
            <VaultList words={words} area={d.contentArea} onRemove={onRemove} />
          )}
          {d.recentLookups.length > 0 && (
            <div className="mt-6 border-t border-vl-border pt-4">
              <div className="flex items-center justify-between">
                <p className="flex items-center gap-1.5 text-[10.5px] font-semibold uppercase tracking-[0.08em] text-vl-muted">
                  <Clock size={12} />
                  Recent Lookups ({d.recentLookups.length})
                </p>
                <button type="button" onClick={clearRecent} className="text-[11.5px] text-vl-muted hover:text-vl-ink">
                  Clear
                </button>
              </div>
              <div className="mt-2 flex flex-wrap gap-1.5">
                {d.recentLookups.slice(0, 24).map((r, i) => (
                  <span key={`${r.word}-${i}`} className="rounded-md bg-vl-hover px-2 py-[3px] text-[12px] text-vl-ink">
                    {r.word}
                  </span>
                ))}
              </div>
            </div>
          )}
        </>
      )}
    </div>
  );
}

function FlashcardReview({ d }: { d: Dashboard }) {
  const words = d.stowedWords;
  const position = d.cardIndex % words.length;
  const card = words[position];
  return (
    <div className="mt-5">
      <div className="flex items-center justify-between">
        <span className="font-mono-ipa text-[11.5px] text-vl-muted">
          Card {position + 1} of {words.length}
        </span>
        <button
          type="button"
          onClick={() => {
            d.setCardIndex(0);
            d.setCardRevealed(false);
          }}
          className="inline-flex items-center gap-1 text-[12px] text-vl-muted hover:text-vl-ink"
        >
          <RotateCcw size={13} />
          Restart
        </button>
      </div>
      <div
        role="button"
        tabIndex={0}
        onClick={() => d.setCardRevealed(!d.cardRevealed)}
        className="mt-2 flex min-h-[180px] cursor-pointer select-none flex-col justify-center rounded-xl border border-vl-border bg-vl-rail px-6 py-5 text-center"
      >
        <p className="text-[15px] leading-relaxed text-vl-ink">
          {card.context_sentence ? <i>“{clozeSentence(card.context_sentence, card.word)}”</i> : card.definition}
        </p>
        {card.selected_pos && (
          <p className="mt-2 text-[11.5px] text-vl-muted">
            Part of speech: <span className="font-mono-ipa">{card.selected_pos}</span>
          </p>
        )}
        {d.cardRevealed ? (
          <div className="mt-4 border-t border-vl-border pt-4">
            <p className="flex items-center justify-center gap-2 text-[19px] font-semibold text-vl-ink">
              {card.word}
              <button
                type="button"
                aria-label="Pronounce"
                onClick={(e) => {
                  e.stopPropagation();
                  speak(card.word);
                }}
                className="text-vl-muted hover:text-vl-ink"
              >
                <Volume2 size={15} />
              </button>
            </p>
            <p className="mt-1 text-[13px] text-vl-ink">{card.definition}</p>
            {card.synonyms.length > 0 && <p className="mt-1 text-[12px] text-vl-muted">Alternates: {card.synonyms.join(", ")}</p>}
          </div>
        ) : (
          <p className="mt-4 text-[11.5px] text-vl-muted">Click card to reveal answer</p>
        )}
      </div>
      <div className="mt-3 flex justify-end">
        <button
          type="button"
          onClick={() => {
            d.setCardRevealed(false);
            d.setCardIndex(d.cardIndex + 1);
          }}
          className={buttonOutline}
        >
          Next Card →
        </button>
      </div>
    </div>
  );
}

// Where a row's height is not yet known; each row is measured once drawn.
const ESTIMATED_ROW_PX = 120;
const OVERSCAN_ROWS = 6;
const estimateRow = () => ESTIMATED_ROW_PX;

// What the list had learnt when the tab was left: the rows' measured heights
// and its distance from the top. It comes back drawn where it was, in one
// pass over the vault's rows, not at estimates first and then again.
let measuredRows: VirtualItem[] = [];
let lastOffset = 0;

/**
 * Only the rows in and near the visible part of the content area are in the
 * document, so a vault of tens of thousands of words costs what a screenful
 * does. Memoised on its props: typing in the search box does not touch it.
 */
const NO_WORDS: StowedWord[] = [];
let listShown = false;

const VaultList = memo(function VaultList({
  words: latest,
  area,
  onRemove,
}: {
  words: StowedWord[];
  area: HTMLElement | null;
  onRemove: (id: number) => void;
}) {
  // A new answer is drawn when the page has time; the search box stays responsive
  // meanwhile. The page's first rows too: the frame with the rest of the view
  // comes first, not after them. Later, the tab opens with its rows (with any
  // first value, even these rows, the list would be drawn twice).
  const words = useDeferredValue(latest, listShown ? undefined : NO_WORDS);
  useEffect(() => {
    listShown = true;
  }, []);
  const listRef = useRef<HTMLUListElement>(null);
  // The list's distance from the top of the scrolling area (header, search box, update notices).
  const [offset, setOffset] = useState(lastOffset);
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list || !area) return;
    const next = Math.round(list.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop);
    lastOffset = next;
    if (next !== offset) setOffset(next);
  });

  // Each new key function is a new pass over every row: one per list only.
  const getItemKey = useCallback((index: number) => words[index].id, [words]);
  const [initialMeasurementsCache] = useState(() => measuredRows);
  const virtualizer = useVirtualizer({
    count: words.length,
    getScrollElement: () => area,
    estimateSize: estimateRow,
    overscan: OVERSCAN_ROWS,
    scrollMargin: offset,
    getItemKey,
    initialMeasurementsCache,
  });
  useEffect(
    () => () => {
      measuredRows = virtualizer.takeSnapshot();
    },
    [virtualizer],
  );

  return (
    // Before its first rows the list keeps their room: what lies below it
    // would otherwise show in their place for a frame.
    <ul
      ref={listRef}
      className="relative mt-3"
      style={{ height: words === NO_WORDS ? latest.length * ESTIMATED_ROW_PX : virtualizer.getTotalSize() }}
    >
      {virtualizer.getVirtualItems().map((item) => (
        <VaultRow
          key={item.key}
          index={item.index}
          top={item.start - offset}
          word={words[item.index]}
          measure={virtualizer.measureElement}
          onRemove={onRemove}
        />
      ))}
    </ul>
  );
});

const sameWord = (a: StowedWord, b: StowedWord) =>
  a === b ||
  (a.id === b.id &&
    a.word === b.word &&
    a.selected_pos === b.selected_pos &&
    a.definition === b.definition &&
    a.context_sentence === b.context_sentence &&
    a.source_app === b.source_app &&
    a.created_at === b.created_at &&
    a.synonyms.length === b.synonyms.length &&
    a.synonyms.every((s, i) => s === b.synonyms[i]));

/** The same words in the same order: an answer that changes nothing needs no new render. */
export const sameWords = (a: StowedWord[], b: StowedWord[]) =>
  a === b || (a.length === b.length && a.every((w, i) => sameWord(w, b[i])));

interface RowProps {
  index: number;
  top: number;
  word: StowedWord;
  measure: (el: HTMLElement | null) => void;
  onRemove: (id: number) => void;
}

// Every answer of the backend brings new objects: compare what is shown, not identity.
const VaultRow = memo(
  function VaultRow({ index, top, word: w, measure, onRemove }: RowProps) {
    return (
      <li
        ref={measure}
        data-index={index}
        className={`group absolute inset-x-0 top-0 py-3.5 ${index > 0 ? "border-t border-vl-border" : ""}`}
        style={{ transform: `translateY(${top}px)` }}
      >
        <div className="flex items-center gap-2">
          <span className="text-[15px] font-semibold text-vl-ink">{w.word}</span>
          {w.selected_pos && <span className="font-mono-ipa text-[11px] text-vl-muted">{w.selected_pos}</span>}
          <button type="button" title="Pronounce" aria-label="Pronounce" onClick={() => speak(w.word)} className="text-vl-muted hover:text-vl-ink">
            <Volume2 size={13} />
          </button>
          <span className="ml-auto shrink-0 text-[11px] text-vl-muted">
            {w.source_app ? withoutExe(w.source_app) : "Quick Lookup"} · {w.created_at.slice(0, 10)}
          </span>
          <button
            type="button"
            title="Remove"
            aria-label="Remove"
            onClick={() => onRemove(w.id)}
            className="invisible rounded p-0.5 text-vl-muted hover:text-red-600 group-hover:visible dark:hover:text-red-400"
          >
            <Trash2 size={13} />
          </button>
        </div>
        <p className="mt-1 text-[13px] leading-snug text-vl-ink">{w.definition}</p>
        {w.context_sentence && (
          <p className="mt-1.5 border-l-2 border-vl-border pl-2.5 text-[12px] italic text-vl-muted">“{w.context_sentence}”</p>
        )}
        {w.synonyms.length > 0 && (
          <div className="mt-2 flex flex-wrap gap-1">
            {w.synonyms.map((s) => (
              <span key={s} className="rounded bg-vl-hover px-1.5 py-px text-[11px] text-vl-ink">
                {s}
              </span>
            ))}
          </div>
        )}
      </li>
    );
  },
  (a, b) => a.index === b.index && a.top === b.top && a.measure === b.measure && a.onRemove === b.onRemove && sameWord(a.word, b.word),
);
