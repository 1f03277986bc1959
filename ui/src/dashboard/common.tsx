import type { ReactNode } from "react";

export function TabHeader({ title, line, children }: { title: string; line: string; children?: ReactNode }) {
  return (
    <div className="flex items-start justify-between gap-4">
      <div className="min-w-0">
        <h1 className="text-[19px] font-semibold tracking-tight text-vl-ink">{title}</h1>
        <p className="mt-0.5 text-[12.5px] text-vl-muted">{line}</p>
      </div>
      {children && <div className="flex shrink-0 items-center gap-2">{children}</div>}
    </div>
  );
}

export function ToggleRow({
  title,
  description,
  on,
  onChange,
}: {
  title: string;
  description: string;
  on: boolean;
  onChange: (next: boolean) => void;
}) {
  return (
    <div className="flex items-center justify-between gap-6 py-3.5">
      <div className="min-w-0">
        <p className="text-[13.5px] font-medium text-vl-ink">{title}</p>
        <p className="mt-0.5 text-[12px] leading-snug text-vl-muted">{description}</p>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-label={title}
        onClick={() => onChange(!on)}
        className={`relative h-5 w-9 shrink-0 rounded-full ${on ? "bg-vl-accent" : "bg-vl-border"}`}
      >
        <span
          className={`absolute top-0.5 h-4 w-4 rounded-full shadow-sm transition-[left] ${on ? "left-[18px] bg-vl-accent-fg" : "left-0.5 bg-vl-bg"}`}
        />
      </button>
    </div>
  );
}

export const buttonBase =
  "inline-flex items-center justify-center gap-1.5 rounded-md px-3 py-1.5 text-[12.5px] font-medium disabled:opacity-40 disabled:cursor-default";
export const buttonOutline = `${buttonBase} border border-vl-border text-vl-ink enabled:hover:bg-vl-hover`;
export const buttonAccent = `${buttonBase} bg-vl-accent text-vl-accent-fg enabled:hover:opacity-90`;
export const inputClass =
  "w-full rounded-md border border-vl-border bg-vl-bg px-2.5 py-1.5 text-[13px] text-vl-ink outline-none placeholder:text-vl-muted focus:border-vl-muted select-text";
export const labelClass = "text-[10px] font-semibold uppercase tracking-[0.08em] text-vl-muted";
export const removeButton = "text-[12px] text-vl-muted hover:text-red-600 dark:hover:text-red-400";
