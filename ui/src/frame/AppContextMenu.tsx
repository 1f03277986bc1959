import { useEffect, useRef, useState, type ReactNode } from "react";
import { Clipboard, Copy, Info, Scissors, Search, Settings, X } from "lucide-react";
import { appWindow, commands } from "../bridge";

export const MENU_WIDTH = 196;
const EDIT_HEIGHT = 156;
const PLAIN_HEIGHT = 168;
const EDGE = 8;

interface ContextMenuState {
  x: number;
  y: number;
  isEditable: boolean;
  hasSelection: boolean;
  targetElement: HTMLInputElement | HTMLTextAreaElement | null;
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

const TEXT_INPUT_TYPES = new Set(["text", "search", "email", "url", "tel", "password", "number", ""]);

function editableTarget(target: EventTarget | null): TextField | null {
  if (target instanceof HTMLTextAreaElement) return target;
  if (target instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(target.type)) return target;
  return null;
}

export function menuPosition(px: number, py: number, width: number, height: number, editable: boolean) {
  const h = editable ? EDIT_HEIGHT : PLAIN_HEIGHT;
  return {
    x: Math.max(EDGE, Math.min(px, width - MENU_WIDTH - EDGE)),
    y: Math.max(EDGE, Math.min(py, height - h - EDGE)),
  };
}

function fieldSelection(field: TextField): [number, number] {
  let start: number | null = null;
  let end: number | null = null;
  try {
    start = field.selectionStart;
    end = field.selectionEnd;
  } catch {
    // Some input types have no selection.
  }
  return [start ?? 0, end ?? 0];
}

async function pasteInto(field: TextField) {
  let text: string;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    document.execCommand("paste");
    return;
  }
  // WebKitGTK reads only a text/plain offer and answers "" for X's own text
  // targets (xterm's): the document's paste command takes those.
  if (text === "") {
    document.execCommand("paste");
    return;
  }
  const value = field.value;
  let start: number | null = null;
  let end: number | null = null;
  try {
    start = field.selectionStart;
    end = field.selectionEnd;
  } catch {
    // fall through: the end of the text
  }
  const from = start ?? value.length;
  const to = end ?? value.length;
  const next = value.slice(0, from) + text + value.slice(to);
  // The native setter, so React's own value tracking sees the change as input.
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(field, next);
  field.dispatchEvent(new Event("input", { bubbles: true }));
  const caret = from + text.length;
  try {
    field.setSelectionRange(caret, caret);
  } catch {
    // no caret on this input type
  }
}

export function ContextMenuItem({
  icon,
  label,
  shortcut,
  disabled,
  onClick,
}: {
  icon?: ReactNode;
  label: string;
  shortcut?: string;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      disabled={disabled}
      onClick={onClick}
      className="flex w-full items-center justify-between gap-3 px-2.5 py-[5px] text-left enabled:hover:bg-vl-hover disabled:opacity-35"
    >
      <span className="flex min-w-0 items-center gap-2">
        <span className="flex w-[14px] shrink-0 justify-center text-vl-muted">{icon}</span>
        <span className="truncate">{label}</span>
      </span>
      {shortcut && <span className="font-mono-ipa shrink-0 text-[10px] text-vl-muted">{shortcut}</span>}
    </button>
  );
}

function Separator() {
  return <div role="separator" className="my-1 h-px bg-vl-border" />;
}

export function AppContextMenu({ windowLabel }: { windowLabel: string }) {
  const [menu, setMenu] = useState<ContextMenuState | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onContextMenu = (e: MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      if (windowLabel !== "dashboard") {
        setMenu(null);
        return;
      }
      const field = editableTarget(e.target);
      let hasSelection: boolean;
      if (field) {
        const [start, end] = fieldSelection(field);
        hasSelection = start !== end;
      } else {
        hasSelection = (window.getSelection()?.toString() ?? "") !== "";
      }
      const { x, y } = menuPosition(e.clientX, e.clientY, window.innerWidth, window.innerHeight, field !== null);
      setMenu({ x, y, isEditable: field !== null, hasSelection, targetElement: field });
    };
    window.addEventListener("contextmenu", onContextMenu, true);
    return () => window.removeEventListener("contextmenu", onContextMenu, true);
  }, [windowLabel]);

  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("mousedown", close);
    window.addEventListener("blur", close);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("mousedown", close);
      window.removeEventListener("blur", close);
      window.removeEventListener("keydown", onKey);
    };
  }, [menu]);

  if (!menu) return null;

  const run = (action: () => void) => () => {
    setMenu(null);
    action();
  };
  const onField = (action: (field: TextField) => void) =>
    run(() => {
      const field = menu.targetElement;
      if (!field) return;
      field.focus();
      action(field);
    });
  const ignore = (p: Promise<unknown>) => p.catch(() => {});

  let items: ReactNode;
  if (menu.isEditable) {
    items = (
      <>
        <ContextMenuItem icon={<Scissors size={14} />} label="Cut" shortcut="Ctrl+X" disabled={!menu.hasSelection} onClick={onField(() => document.execCommand("cut"))} />
        <ContextMenuItem icon={<Copy size={14} />} label="Copy" shortcut="Ctrl+C" disabled={!menu.hasSelection} onClick={onField(() => document.execCommand("copy"))} />
        <ContextMenuItem icon={<Clipboard size={14} />} label="Paste" shortcut="Ctrl+V" onClick={onField((field) => void pasteInto(field))} />
        <Separator />
        <ContextMenuItem label="Select All" shortcut="Ctrl+A" onClick={onField(() => document.execCommand("selectAll"))} />
      </>
    );
  } else {
    items = (
      <>
        {menu.hasSelection && (
          <>
            <ContextMenuItem
              icon={<Copy size={14} />}
              label="Copy"
              shortcut="Ctrl+C"
              onClick={run(() => {
                const text = window.getSelection()?.toString() ?? "";
                if (text !== "") ignore(commands.copyToClipboard(text));
              })}
            />
            <Separator />
          </>
        )}
        <ContextMenuItem icon={<Search size={14} />} label="Quick Lookup" shortcut="Alt+D" onClick={run(() => ignore(commands.openQuickLookup()))} />
        <ContextMenuItem icon={<Settings size={14} />} label="Settings" onClick={run(() => ignore(commands.openDashboard("settings")))} />
        <ContextMenuItem icon={<Info size={14} />} label="About Vorlane" onClick={run(() => ignore(commands.openDashboard("about")))} />
        <Separator />
        <ContextMenuItem icon={<X size={14} />} label="Hide to System Tray" onClick={run(() => ignore(appWindow.hide()))} />
      </>
    );
  }

  return (
    <div
      ref={menuRef}
      role="menu"
      style={{ left: menu.x, top: menu.y, width: MENU_WIDTH }}
      className="fixed z-[1000] select-none rounded-lg border border-vl-border bg-vl-bg py-1 text-[12.5px] text-vl-ink shadow-vl"
      onMouseDown={(e) => e.stopPropagation()}
    >
      {items}
    </div>
  );
}
