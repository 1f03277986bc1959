import { ArrowLeft, LoaderCircle } from "lucide-react";
import type { ContextExplanation } from "../bridge";

export function ExplainPanel({
  word,
  contextSentence,
  loading,
  error,
  data,
  isEditable,
  onBack,
  onSelectWord,
}: {
  word: string;
  contextSentence: string | null;
  loading: boolean;
  error: string | null;
  data: ContextExplanation | null;
  isEditable: boolean;
  onBack: () => void;
  onSelectWord: (word: string) => void;
}) {
  const label = "text-[10px] font-semibold uppercase tracking-[0.08em] text-vl-muted";
  return (
    <div className="mt-2">
      <button type="button" onClick={onBack} className="inline-flex items-center gap-1 text-[11.5px] text-vl-muted hover:text-vl-ink">
        <ArrowLeft size={13} />
        Back to offline lexicon
      </button>
      {contextSentence && (
        <p className="mt-2 line-clamp-3 border-l-2 border-vl-border pl-2.5 text-[12px] italic text-vl-muted">
          “{contextSentence}”
        </p>
      )}
      {loading && (
        <p className="mt-3 flex items-center gap-2 text-[12.5px] text-vl-muted">
          <LoaderCircle size={14} className="animate-spin" />
          Analyzing “{word}” in context…
        </p>
      )}
      {!loading && error && <p className="mt-3 text-[12.5px] text-red-600 dark:text-red-400">{error}</p>}
      {!loading && data && (
        <div className="mt-3">
          <p className={label}>In this context</p>
          <p className="mt-1 text-[13.5px] leading-snug text-vl-ink">{data.contextual_meaning}</p>
          {data.native_gloss && (
            <div className="mt-2.5 border-t border-vl-border pt-2.5">
              <p className={label}>Regional Gloss</p>
              <p className="mt-1 text-[13px] text-vl-ink">{data.native_gloss}</p>
            </div>
          )}
          {data.better_alternatives.length > 0 && (
            <div className="mt-2.5 border-t border-vl-border pt-2.5">
              <div className="flex items-center justify-between">
                <p className={label}>Context-matched swaps</p>
                <span className="font-mono-ipa text-[9.5px] text-vl-muted">{isEditable ? "Click to swap" : "Click to copy"}</span>
              </div>
              <div className="mt-2 flex flex-wrap gap-1.5">
                {data.better_alternatives.map((alt, i) => (
                  <button
                    key={`${alt}-${i}`}
                    type="button"
                    onClick={() => onSelectWord(alt)}
                    className="rounded-md bg-vl-hover px-2 py-[3px] text-[12.5px] text-vl-ink hover:bg-vl-accent hover:text-vl-accent-fg"
                  >
                    {alt}
                  </button>
                ))}
              </div>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
