import { useState } from "react";
import { commands } from "../bridge";
import { ProductMark } from "../frame/Marks";
import { useBackendEvent } from "../frame/useBackendEvent";

export function pillTooltip(selectedText: string): string {
  return selectedText === "" ? "Open Vorlane" : `Look up "${selectedText}"`;
}

export function PillView() {
  const [selectedText, setSelectedText] = useState("");
  useBackendEvent("selection-detected", (selection) => setSelectedText(selection.selected_text));

  return (
    <div className="flex h-full w-full items-center justify-center bg-transparent p-[3px]">
      <button
        type="button"
        title={pillTooltip(selectedText)}
        aria-label={pillTooltip(selectedText)}
        // On the press, not the click: the card opens while the button is still held.
        onMouseDown={(e) => {
          e.preventDefault();
          commands.openPopoverFromPill().catch(() => {});
        }}
        className="flex h-[38px] w-[38px] cursor-pointer items-center justify-center rounded-[10px] border border-vl-border bg-vl-bg shadow-vl transition-transform duration-[120ms] ease-out hover:scale-[1.04] active:scale-[0.97]"
      >
        <ProductMark className="h-[22px] w-[22px]" />
      </button>
    </div>
  );
}
