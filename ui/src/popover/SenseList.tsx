import { useState } from "react";
import type { Sense } from "../bridge";

const COLLAPSED = 2;

export function SenseList({
  senses,
  activePos,
  selectedSenseIdx,
  onSelectPos,
  onSelectSense,
}: {
  senses: Sense[];
  activePos: string;
  selectedSenseIdx: number;
  onSelectPos: (pos: string) => void;
  onSelectSense: (index: number) => void;
}) {
  // Survives a change of part of speech by Tab; a tab press collapses it.
  const [expanded, setExpanded] = useState(false);
  const parts: string[] = [];
  for (const sense of senses) if (!parts.includes(sense.pos)) parts.push(sense.pos);
  const ofPart = senses.filter((s) => s.pos === activePos);
  const shown = expanded ? ofPart : ofPart.slice(0, COLLAPSED);
  const hidden = ofPart.length - COLLAPSED;
  const selectable = ofPart.length > 1;

  return (
    <div className="mt-2">
      <div role="tablist" className="flex gap-3 border-b border-vl-border">
        {parts.map((pos) => (
          <button
            key={pos}
            type="button"
            role="tab"
            aria-selected={pos === activePos}
            onClick={() => {
              onSelectPos(pos);
              setExpanded(false);
            }}
            className={`relative pb-1.5 text-[11.5px] font-medium ${pos === activePos ? "text-vl-ink" : "text-vl-muted hover:text-vl-ink"}`}
          >
            {pos}
            {pos === activePos && <span className="absolute inset-x-0 -bottom-px h-[1.5px] rounded-full bg-vl-ink" />}
          </button>
        ))}
      </div>
      <ol className="mt-1.5 space-y-0.5">
        {shown.map((sense, i) => {
          const selected = selectable && i === selectedSenseIdx;
          return (
            <li
              key={`${sense.rank}-${i}`}
              onClick={selectable ? () => onSelectSense(i) : undefined}
              className={`flex gap-2 rounded-md px-1.5 py-1 ${selectable ? "cursor-pointer" : ""} ${
                selected
                  ? "bg-[color-mix(in_srgb,var(--vl-surface-hover)_75%,transparent)]"
                  : selectable
                    ? "hover:bg-[color-mix(in_srgb,var(--vl-surface-hover)_45%,transparent)]"
                    : ""
              }`}
            >
              <span className={`font-mono-ipa mt-[3px] shrink-0 text-[10.5px] ${selected ? "font-bold text-vl-ink" : "text-vl-muted"}`}>
                {i + 1}.
              </span>
              <div className="min-w-0">
                <p className="text-[13.5px] leading-snug text-vl-ink">{sense.definition}</p>
                {sense.example && (
                  <p className="mt-0.5 text-[12px] italic leading-snug text-vl-muted">“{sense.example}”</p>
                )}
              </div>
            </li>
          );
        })}
      </ol>
      {hidden > 0 && (
        <button
          type="button"
          onClick={() => setExpanded(!expanded)}
          className="ml-1.5 mt-0.5 text-[11px] font-medium text-vl-muted hover:text-vl-ink"
        >
          {expanded ? "Show fewer meanings" : `+ ${hidden} more meaning${hidden > 1 ? "s" : ""}`}
        </button>
      )}
    </div>
  );
}
