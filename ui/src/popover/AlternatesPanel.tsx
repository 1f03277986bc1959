import { useEffect, useState, type MouseEvent, type MutableRefObject } from "react";
import type { WordDerivation } from "../bridge";
import { posAbbrev, toneOrdered, type Tone } from "./logic";

const TONES: Tone[] = ["all", "simpler", "formal"];

export function AlternatesPanel({
  synonyms,
  antonyms,
  derivations,
  synonymFreqs,
  isEditable,
  showNumbers,
  onSelectWord,
  onDrillDown,
  shownRef,
}: {
  synonyms: string[];
  antonyms: string[];
  derivations: WordDerivation[];
  synonymFreqs: Record<string, number>;
  isEditable: boolean;
  showNumbers: boolean;
  onSelectWord: (word: string, keepSelected: boolean) => void;
  onDrillDown: (word: string) => void;
  /** The chips as shown, for the card's number keys. */
  shownRef?: MutableRefObject<string[]>;
}) {
  const [tone, setTone] = useState<Tone>("all");
  const shown = toneOrdered(synonyms, synonymFreqs, tone);
  const opposites = antonyms.slice(0, 4);
  const forms = derivations.slice(0, 4);

  if (shownRef) shownRef.current = shown;
  useEffect(
    () => () => {
      if (shownRef) shownRef.current = [];
    },
    [shownRef],
  );

  if (shown.length === 0 && opposites.length === 0 && forms.length === 0) return null;

  const act = (word: string) => (e: MouseEvent) => {
    if (e.ctrlKey || e.metaKey) onDrillDown(word);
    else onSelectWord(word, e.shiftKey);
  };

  return (
    <div className="mt-3 border-t border-vl-border pt-2.5">
      {shown.length > 0 && (
        <>
          <div className="flex flex-wrap items-center gap-x-2 gap-y-1">
            <span className="text-[10px] font-semibold uppercase tracking-[0.08em] text-vl-muted">Alternates</span>
            {synonyms.length >= 4 && (
              <div className="flex gap-2">
                {TONES.map((t) => (
                  <button
                    key={t}
                    type="button"
                    aria-pressed={t === tone}
                    onClick={() => setTone(t)}
                    className={`text-[10.5px] capitalize underline-offset-[3px] ${t === tone ? "font-medium text-vl-ink underline" : "text-vl-muted hover:text-vl-ink"}`}
                  >
                    {t}
                  </button>
                ))}
              </div>
            )}
            <span
              className="font-mono-ipa ml-auto shrink-0 text-[9.5px] text-vl-muted"
              title="Ctrl+Click any word to inspect its definition; Shift+Click to swap & keep highlighted"
            >
              {isEditable ? "1-5 swap · Shift audition" : "Click copy · Ctrl inspect"}
            </span>
          </div>
          <div className="mt-2 flex flex-wrap gap-1.5">
            {shown.map((word, i) => (
              <button
                key={word}
                type="button"
                onClick={act(word)}
                title={
                  isEditable
                    ? "Click to swap · Shift+Click to audition · Ctrl+Click to look up"
                    : "Click to copy · Ctrl+Click to look up"
                }
                className="group inline-flex items-center gap-1.5 rounded-md bg-vl-hover px-2 py-[3px] text-[12.5px] text-vl-ink hover:bg-vl-accent hover:text-vl-accent-fg"
              >
                <span>{word}</span>
                {i < 5 && (
                  <span
                    className={`font-mono-ipa text-[9.5px] group-hover:opacity-80 ${showNumbers ? "opacity-70" : "opacity-35"}`}
                  >
                    {i + 1}
                  </span>
                )}
              </button>
            ))}
          </div>
        </>
      )}
      {opposites.length > 0 && (
        <p className="mt-2 truncate text-[11.5px] text-vl-muted">
          <span className="mr-1 font-medium">Opposite:</span>
          {opposites.map((word, i) => (
            <span key={word}>
              {i > 0 && ", "}
              <button type="button" onClick={act(word)} className="text-vl-ink hover:underline">
                {word}
              </button>
            </span>
          ))}
        </p>
      )}
      {forms.length > 0 && (
        <p className="mt-1 truncate text-[11.5px] text-vl-muted">
          <span className="mr-1 font-medium">Forms:</span>
          {forms.map((form, i) => (
            <span key={`${form.word}-${form.pos}`}>
              {i > 0 && " · "}
              <button
                type="button"
                onClick={act(form.word)}
                title="Click to swap/copy · Ctrl+Click to look up"
                className="text-vl-ink hover:underline"
              >
                {form.word}
                <span className="font-mono-ipa ml-0.5 text-[10px] text-vl-muted">({posAbbrev(form.pos)})</span>
              </button>
            </span>
          ))}
        </p>
      )}
    </div>
  );
}
