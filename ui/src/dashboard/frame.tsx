import { useEffect, type MouseEvent } from "react";
import {
  Bell,
  BookOpen,
  Bookmark,
  Check,
  ChevronUp,
  Download,
  FileText,
  Gift,
  Info,
  Mail,
  Minus,
  RefreshCw,
  Settings,
  ShieldBan,
  SlidersVertical,
  Sparkles,
  X,
  type LucideIcon,
} from "lucide-react";
import { appWindow, commands, type UpdateInfo } from "../bridge";
import { WordMark } from "../frame/Marks";
import { buttonAccent, buttonOutline } from "./common";
import type { TabId } from "./DashboardView";

export const SUPPORT_EMAIL = "support@pellmoorstudios.com";
export const WEBSITE_HOST = "vorlane.pellmoorstudios.com";

const ignore = (p: Promise<unknown>) => {
  p.catch(() => {});
};

export function TitleBar({ savedFlash, onClose }: { savedFlash: boolean; onClose: () => void }) {
  // The strip and its left group move the frameless window; its buttons do not.
  const drag = (e: MouseEvent) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest("button")) return;
    ignore(appWindow.startDragging());
  };
  const control = "flex h-7 w-8 items-center justify-center rounded-md text-vl-muted hover:bg-vl-hover hover:text-vl-ink";
  return (
    <header onMouseDown={drag} className="flex h-10 shrink-0 items-center justify-between border-b border-vl-border bg-vl-rail pl-4 pr-1.5">
      <div className="flex items-center gap-3">
        <WordMark className="h-[22px] w-auto" />
        {savedFlash && (
          <span className="vl-fade-in flex items-center gap-1 text-[11px] text-vl-muted">
            <Check size={12} />
            Saved
          </span>
        )}
      </div>
      <div className="flex items-center gap-0.5">
        <button type="button" title="Minimize" aria-label="Minimize" onClick={() => ignore(appWindow.minimize())} className={control}>
          <Minus size={15} />
        </button>
        <button type="button" title="Close or Exit Vorlane" aria-label="Close or Exit Vorlane" onClick={onClose} className={`${control} hover:!bg-red-500/15 hover:!text-red-600`}>
          <X size={15} />
        </button>
      </div>
    </header>
  );
}

const RAIL_TABS: { id: TabId; label: string; icon: LucideIcon }[] = [
  { id: "vault", label: "Stowed Words", icon: Bookmark },
  { id: "glossary", label: "Custom Glossary", icon: BookOpen },
  { id: "triggers", label: "Triggers & Behavior", icon: SlidersVertical },
  { id: "paused", label: "Paused Apps", icon: ShieldBan },
  { id: "ai", label: "Context AI", icon: Sparkles },
  { id: "settings", label: "Settings", icon: Settings },
];

function MenuRow({ icon: Icon, label, onClick, spin }: { icon: LucideIcon; label: string; onClick: () => void; spin?: boolean }) {
  return (
    <button type="button" role="menuitem" onClick={onClick} className="flex w-full items-center gap-2.5 px-3 py-1.5 text-left text-[12.5px] text-vl-ink hover:bg-vl-hover">
      <Icon size={14} className={`shrink-0 text-vl-muted ${spin ? "animate-spin" : ""}`} />
      <span className="truncate">{label}</span>
    </button>
  );
}

export function NavRail({
  activeTab,
  onSelect,
  menuOpen,
  setMenuOpen,
  checkingUpdate,
  updateAlertsOn,
  onCheckUpdates,
  onToggleAlerts,
  openExternal,
}: {
  activeTab: TabId;
  onSelect: (id: TabId) => void;
  menuOpen: boolean;
  setMenuOpen: (open: boolean) => void;
  checkingUpdate: boolean;
  updateAlertsOn: boolean;
  onCheckUpdates: () => void;
  onToggleAlerts: () => void;
  openExternal: (url: string) => void;
}) {
  const close = (then: () => void) => () => {
    setMenuOpen(false);
    then();
  };
  return (
    <nav className="relative flex w-[208px] shrink-0 flex-col border-r border-vl-border bg-vl-rail">
      <div className="flex-1 space-y-0.5 p-2.5">
        {RAIL_TABS.map(({ id, label, icon: Icon }) => {
          const active = id === activeTab;
          return (
            <button
              key={id}
              type="button"
              aria-current={active ? "page" : undefined}
              onClick={() => onSelect(id)}
              className={`flex w-full items-center gap-2.5 rounded-md px-2.5 py-[7px] text-left text-[13px] ${
                active ? "bg-vl-hover font-medium text-vl-ink" : "text-vl-muted hover:bg-vl-hover hover:text-vl-ink"
              }`}
            >
              <Icon size={15} className="shrink-0" />
              <span className="truncate">{label}</span>
            </button>
          );
        })}
      </div>
      <div className="relative border-t border-vl-border p-2.5">
        {menuOpen && (
          <div role="menu" className="vl-fade-in absolute inset-x-0 bottom-full z-30 mx-2.5 mb-1 rounded-lg border border-vl-border bg-vl-bg py-1 shadow-vl">
            <MenuRow icon={Mail} label="Email Support" onClick={close(() => openExternal(`mailto:${SUPPORT_EMAIL}`))} />
            <div className="my-1 h-px bg-vl-border" />
            <MenuRow icon={Info} label="About" onClick={close(() => onSelect("about"))} />
            <MenuRow icon={FileText} label="Terms & Privacy" onClick={close(() => onSelect("terms"))} />
            <MenuRow icon={Gift} label="What's New" onClick={close(() => onSelect("whatsnew"))} />
            <MenuRow
              icon={RefreshCw}
              spin={checkingUpdate}
              label={checkingUpdate ? "Checking Updates..." : "Check for Updates"}
              onClick={close(onCheckUpdates)}
            />
            <MenuRow icon={Bell} label={`Update Alerts: ${updateAlertsOn ? "On" : "Off"}`} onClick={onToggleAlerts} />
          </div>
        )}
        <button
          type="button"
          aria-expanded={menuOpen}
          aria-label="Help & Updates"
          onClick={() => setMenuOpen(!menuOpen)}
          className="flex w-full items-center gap-2.5 rounded-md px-2.5 py-[7px] text-left text-[13px] text-vl-muted hover:bg-vl-hover hover:text-vl-ink"
        >
          <span className="flex h-5 w-5 shrink-0 items-center justify-center rounded-full bg-vl-accent text-[10px] font-semibold text-vl-accent-fg">V</span>
          <span className="flex-1 truncate">Help & Updates</span>
          <ChevronUp size={14} className={`shrink-0 transition-transform ${menuOpen ? "rotate-180" : ""}`} />
        </button>
      </div>
    </nav>
  );
}

export function UpdateBanner({ info, onDismiss, openLink }: { info: UpdateInfo; onDismiss: () => void; openLink: (url: string) => void }) {
  return (
    <div className="mb-5 flex items-center gap-3 rounded-lg border border-emerald-500/30 bg-emerald-500/10 px-3.5 py-2.5">
      <Bell size={16} className="shrink-0 text-emerald-600 dark:text-emerald-400" />
      <div className="min-w-0 flex-1">
        <p className="text-[13px] font-semibold text-vl-ink">Vorlane v{info.latest_version} is available</p>
        <p className="truncate text-[11.5px] text-vl-muted">You are running v{info.current_version}.</p>
      </div>
      {info.download_url !== "" && (
        <button type="button" onClick={() => openLink(info.download_url)} className={buttonAccent}>
          <Download size={13} />
          Download
        </button>
      )}
      <button type="button" onClick={() => openLink(info.changelog_url)} className={buttonOutline}>
        Notes
      </button>
      <button type="button" title="Dismiss update notice" aria-label="Dismiss update notice" onClick={onDismiss} className="rounded p-1 text-vl-muted hover:bg-vl-hover hover:text-vl-ink">
        <X size={14} />
      </button>
    </div>
  );
}

export function MessageStrip({ text, onClose }: { text: string; onClose: () => void }) {
  return (
    <div role="status" className="mb-5 flex items-center justify-between gap-3 rounded-lg border border-vl-border px-3.5 py-2 text-[12.5px] text-vl-ink">
      <span>{text}</span>
      <button type="button" aria-label="Close message" onClick={onClose} className="rounded p-1 text-vl-muted hover:bg-vl-hover hover:text-vl-ink">
        <X size={14} />
      </button>
    </div>
  );
}

export function ExitDialog({ onClose }: { onClose: () => void }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/30 backdrop-blur-[2px]" onClick={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="exit-title"
        onClick={(e) => e.stopPropagation()}
        className="vl-fade-in relative mx-4 w-full max-w-[360px] rounded-xl border border-vl-border bg-vl-bg p-5 shadow-vl"
      >
        <button type="button" aria-label="Close" onClick={onClose} className="absolute right-3 top-3 rounded p-1 text-vl-muted hover:bg-vl-hover hover:text-vl-ink">
          <X size={14} />
        </button>
        <h2 id="exit-title" className="text-[15px] font-semibold text-vl-ink">
          Exit Vorlane?
        </h2>
        <p className="mt-1.5 pr-4 text-[12.5px] leading-relaxed text-vl-muted">
          Keep Vorlane running in the System Tray for instant lookups, or exit the application completely.
        </p>
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" onClick={onClose} className={buttonOutline}>
            Cancel
          </button>
          <button
            type="button"
            onClick={() => {
              onClose();
              ignore(appWindow.hide());
            }}
            className={buttonAccent}
          >
            Keep in Tray
          </button>
          <button
            type="button"
            onClick={() => ignore(commands.quitApp())}
            className="inline-flex items-center rounded-md border border-red-500/60 px-3 py-1.5 text-[12.5px] font-medium text-red-600 hover:bg-red-500/10 dark:text-red-400"
          >
            Exit App
          </button>
        </div>
      </div>
    </div>
  );
}
