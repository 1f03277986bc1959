import { Check, HardDrive, Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import { DEFAULT_PRESET } from "../../frame/theme";
import { THEME_CATEGORIES, THEME_PRESETS } from "../../presets";
import { TabHeader, ToggleRow } from "../common";
import type { Dashboard } from "../DashboardView";
import { platformTexts } from "../platformText";

const MODES: { value: string; label: string; icon: LucideIcon }[] = [
  { value: "light", label: "Light", icon: Sun },
  { value: "dark", label: "Dark", icon: Moon },
  { value: "system", label: "System", icon: Monitor },
];

export function SettingsTab({ d }: { d: Dashboard }) {
  const s = d.settings;
  const text = platformTexts();
  const current = s.theme_preset || DEFAULT_PRESET;

  return (
    <div>
      <TabHeader
        title="Settings"
        line="Customize Vorlane’s appearance and system preferences. Your selections are remembered automatically across restarts."
      />
      <div className="mt-3 divide-y divide-vl-border">
        <div className="flex items-center justify-between gap-6 py-4">
          <div>
            <p className="text-[13.5px] font-medium text-vl-ink">Appearance Mode</p>
            <p className="mt-0.5 text-[12px] text-vl-muted">{text.appearanceMode}</p>
          </div>
          <div className="flex overflow-hidden rounded-md border border-vl-border">
            {MODES.map(({ value, label, icon: Icon }, i) => (
              <button
                key={value}
                type="button"
                aria-pressed={s.theme === value}
                onClick={() => d.persistSettings({ ...s, theme: value })}
                className={`flex items-center gap-1.5 px-3 py-1.5 text-[12px] font-medium ${i > 0 ? "border-l border-vl-border" : ""} ${
                  s.theme === value ? "bg-vl-accent text-vl-accent-fg" : "text-vl-ink hover:bg-vl-hover"
                }`}
              >
                <Icon size={13} />
                {label}
              </button>
            ))}
          </div>
        </div>
        <div className="py-4">
          <p className="text-[13.5px] font-medium text-vl-ink">Theme Presets</p>
          <p className="mt-0.5 text-[12px] text-vl-muted">Hand-crafted palettes that apply live to the Dashboard, Popover, and Floating Pill.</p>
          <div role="tablist" className="mt-3 flex gap-4 border-b border-vl-border">
            {THEME_CATEGORIES.map((category) => (
              <button
                key={category}
                type="button"
                role="tab"
                aria-selected={category === d.presetCategory}
                onClick={() => d.setPresetCategory(category)}
                className={`relative pb-2 text-[12.5px] font-medium ${category === d.presetCategory ? "text-vl-ink" : "text-vl-muted hover:text-vl-ink"}`}
              >
                {category}
                {category === d.presetCategory && <span className="absolute inset-x-0 -bottom-px h-[1.5px] rounded-full bg-vl-ink" />}
              </button>
            ))}
          </div>
          <div className="mt-3 grid grid-cols-2 gap-2.5">
            {THEME_PRESETS.filter((p) => p.category === d.presetCategory).map((preset) => {
              const selected = preset.id === current;
              return (
                <button
                  key={preset.id}
                  type="button"
                  aria-pressed={selected}
                  onClick={() => d.persistSettings({ ...s, theme_preset: preset.id })}
                  className={`rounded-lg border p-3 text-left ${selected ? "border-vl-accent" : "border-vl-border hover:bg-vl-hover"}`}
                >
                  <div className="flex items-center gap-2">
                    <span className="text-[13px] font-semibold text-vl-ink">{preset.name}</span>
                    <span className="flex gap-1">
                      {preset.swatches.map((c) => (
                        <span key={c} className="h-3 w-3 rounded-full border border-black/20" style={{ background: c }} />
                      ))}
                    </span>
                    {selected && <Check size={14} className="ml-auto text-vl-accent" />}
                  </div>
                  <p className="mt-1 text-[11.5px] text-vl-muted">{preset.description}</p>
                </button>
              );
            })}
          </div>
        </div>
        <ToggleRow
          title="Launch Vorlane at Startup"
          description={text.launchAtStartup}
          on={s.launch_at_startup}
          onChange={(on) => d.persistSettings({ ...s, launch_at_startup: on })}
        />
        {d.portableInfo && (
          <div className="flex items-start justify-between gap-6 py-4">
            <div className="min-w-0">
              <p className="flex items-center gap-1.5 text-[13.5px] font-medium text-vl-ink">
                <HardDrive size={14} />
                Data Storage Mode
              </p>
              <p className="mt-0.5 text-[12px] text-vl-muted">{d.portableInfo.is_portable ? text.portableOn : text.portableOff}</p>
              <p className="font-mono-ipa mt-1.5 break-all text-[10.5px] text-vl-muted">{d.portableInfo.data_path}</p>
            </div>
            <span className="shrink-0 rounded border border-vl-border px-2 py-0.5 text-[11px] font-medium text-vl-ink">
              {d.portableInfo.is_portable ? "Portable" : text.standardBadge}
            </span>
          </div>
        )}
      </div>
    </div>
  );
}
