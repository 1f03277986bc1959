import { Plus, RefreshCw } from "lucide-react";
import type { FormEvent } from "react";
import { commands } from "../../bridge";
import { withoutExe } from "../../popover/logic";
import { TabHeader, buttonAccent, buttonOutline, inputClass, removeButton } from "../common";
import type { Dashboard } from "../DashboardView";
import { platformTexts } from "../platformText";

export function PausedAppsTab({ d }: { d: Dashboard }) {
  const addPausedApp = (processName: string, displayName?: string) => {
    const name = processName.trim();
    if (name === "") return;
    commands
      .addBlacklistedApp(name, displayName ?? withoutExe(name))
      .catch(() => {})
      .then(() => {
        d.setProcessNameInput("");
        d.loadPausedApps();
      });
  };
  const removePausedApp = (processName: string) => {
    commands
      .removeBlacklistedApp(processName)
      .catch(() => {})
      .then(d.loadPausedApps);
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    addPausedApp(d.processNameInput);
  };

  return (
    <div>
      <TabHeader title="Paused Apps" line="Vorlane stays completely silent inside these applications (DAWs, NLEs, games, terminals)." />
      <div className="mt-5 flex gap-2">
        <select
          value=""
          aria-label="Running apps"
          onChange={(e) => {
            const name = e.target.value;
            if (name !== "") addPausedApp(name, withoutExe(name));
          }}
          className={inputClass}
        >
          <option value="">Pick a currently running app to pause…</option>
          {d.runningApps.map((app) => (
            <option key={app.process_name} value={app.process_name}>
              {app.process_name} — {app.window_title.slice(0, 42)}
            </option>
          ))}
        </select>
        <button type="button" title="Refresh running apps" aria-label="Refresh running apps" onClick={d.loadRunningApps} className={`${buttonOutline} !px-2.5`}>
          <RefreshCw size={14} />
        </button>
      </div>
      <form onSubmit={submit} className="mt-2 flex gap-2">
        <input
          value={d.processNameInput}
          onChange={(e) => d.setProcessNameInput(e.target.value)}
          placeholder={platformTexts().pausedAppPlaceholder}
          className={`${inputClass} font-mono-ipa`}
        />
        <button type="submit" className={`${buttonAccent} shrink-0`}>
          <Plus size={14} />
          Add
        </button>
      </form>
      {d.pausedApps.length > 0 && (
        <ul className="mt-5 divide-y divide-vl-border border-t border-vl-border">
          {d.pausedApps.map((app) => (
            <li key={app.id} className="flex items-center justify-between gap-4 py-3">
              <div className="min-w-0">
                <p className="truncate text-[13.5px] font-medium text-vl-ink">{app.display_name || app.process_name}</p>
                <p className="font-mono-ipa truncate text-[11px] text-vl-muted">{app.process_name}</p>
              </div>
              <button type="button" onClick={() => removePausedApp(app.process_name)} className={removeButton}>
                Remove
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
