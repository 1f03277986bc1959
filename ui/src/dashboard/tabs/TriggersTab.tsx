import { useEffect, useRef } from "react";
import type { AppSettings } from "../../bridge";
import { TabHeader, ToggleRow } from "../common";
import type { Dashboard } from "../DashboardView";
import { shortcutStep } from "../shortcut";

export function TriggersTab({ d }: { d: Dashboard }) {
  const s = d.settings;
  const set = <K extends keyof AppSettings>(key: K) => (value: AppSettings[K]) => d.persistSettings({ ...s, [key]: value });

  return (
    <div>
      <TabHeader title="Triggers & Behavior" line="Choose how Vorlane activates. Normal right-click menus are never overridden." />
      <div className="mt-3 divide-y divide-vl-border">
        <ToggleRow
          title="Smart Floating Pill"
          description="Shows a non-activating badge near your cursor after highlighting or double-clicking a word."
          on={s.trigger_pill}
          onChange={set("trigger_pill")}
        />
        <ToggleRow
          title="Ctrl + Right-Click Direct Popover"
          description="Hold Ctrl and right-click any highlighted word to open the definition directly. Unmodified right-click stays untouched."
          on={s.trigger_ctrl_right_click}
          onChange={set("trigger_ctrl_right_click")}
        />
        <ToggleRow
          title="Double-Tap Copy (Ctrl + C + C)"
          description="Press Ctrl+C twice within 350ms to immediately look up the copied word."
          on={s.trigger_double_copy}
          onChange={set("trigger_double_copy")}
        />
        <ToggleRow
          title="Multi-Line Paragraph Mode"
          description="Detect multi-line paragraphs (up to 1,500 chars) for quick summaries, reading time, clutter cleanup, and AI rewrites. Code blocks are still ignored."
          on={s.paragraph_mode_enabled}
          onChange={set("paragraph_mode_enabled")}
        />
        <div className="flex items-center justify-between gap-6 py-3.5">
          <div>
            <p className="text-[13.5px] font-medium text-vl-ink">Global Lookup Shortcut</p>
            <p className="mt-0.5 text-[12px] text-vl-muted">Captures selected text from any app, or opens Quick Lookup if nothing is selected.</p>
          </div>
          <ShortcutButton d={d} />
        </div>
        {s.trigger_pill && (
          <div className="flex items-center justify-between gap-6 py-3.5">
            <div>
              <p className="text-[13.5px] font-medium text-vl-ink">Pill Auto-Hide Timer</p>
              <p className="mt-0.5 text-[12px] text-vl-muted">Automatically fades the floating pill after inactivity.</p>
            </div>
            <div className="flex shrink-0 items-center gap-3">
              <input
                type="range"
                min={1500}
                max={5000}
                step={100}
                value={s.pill_auto_hide_ms}
                aria-label="Pill Auto-Hide Timer"
                onChange={(e) => set("pill_auto_hide_ms")(Number(e.target.value))}
                className="w-40 accent-[var(--vl-accent)]"
              />
              <span className="font-mono-ipa w-10 text-right text-[12px] text-vl-ink">{(s.pill_auto_hide_ms / 1000).toFixed(1)}s</span>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}

/** Records the shortcut while the button waits; it stays on when the tab is left. */
export function useShortcutCapture(d: Dashboard) {
  // The listener reads the newest settings when a combination is recorded.
  const latest = useRef(d);
  latest.current = d;
  const capturing = d.capturingShortcut;

  useEffect(() => {
    if (!capturing) return;
    const onKey = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopImmediatePropagation();
      const step = shortcutStep(e);
      if (step.kind === "ignore") return;
      const now = latest.current;
      now.setCapturingShortcut(false);
      if (step.kind === "record") now.persistSettings({ ...now.settings, global_shortcut: step.text });
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [capturing]);

}

function ShortcutButton({ d }: { d: Dashboard }) {
  const capturing = d.capturingShortcut;
  const shown = capturing ? "Press keys…" : d.settings.global_shortcut || "Not set";
  return (
    <button
      type="button"
      onClick={() => d.setCapturingShortcut(true)}
      className={`font-mono-ipa min-w-[110px] shrink-0 rounded-md border px-3 py-1.5 text-[12px] ${
        capturing ? "border-vl-accent text-vl-accent ring-2 ring-[color-mix(in_srgb,var(--vl-accent)_20%,transparent)]" : "border-vl-border text-vl-ink hover:bg-vl-hover"
      }`}
    >
      {shown}
    </button>
  );
}
