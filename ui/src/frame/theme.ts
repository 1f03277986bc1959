import { useEffect, useLayoutEffect, useRef } from "react";
import { commands, startSettings, type AppSettings } from "../bridge";
import { THEME_PRESETS, type ThemePalette, type ThemePreset } from "../presets";
import { useBackendEvent } from "./useBackendEvent";

export const DEFAULT_PRESET = "linear-neutral";

const VARIABLES: [keyof ThemePalette, string][] = [
  ["bg", "--vl-bg"],
  ["bgRail", "--vl-bg-rail"],
  ["surfaceHover", "--vl-surface-hover"],
  ["border", "--vl-border"],
  ["ink", "--vl-ink"],
  ["inkMuted", "--vl-ink-muted"],
  ["accent", "--vl-accent"],
  ["accentFg", "--vl-accent-fg"],
];

const DARK_QUERY = "(prefers-color-scheme: dark)";

export function findThemePreset(id: string): ThemePreset {
  return THEME_PRESETS.find((preset) => preset.id === id) ?? THEME_PRESETS[0];
}

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

export function applyTheme(mode: string, presetId: string): void {
  const dark = mode === "dark" || (mode === "system" && systemPrefersDark());
  const root = document.documentElement;
  root.classList.toggle("dark", dark);
  const palette = findThemePreset(presetId)[dark ? "dark" : "light"];
  for (const [field, variable] of VARIABLES) root.style.setProperty(variable, palette[field]);
}

const presetOf = (settings: AppSettings) => settings.theme_preset || DEFAULT_PRESET;

/** Keeps this window's colours in step with the settings. */
export function useTheme(): void {
  // The settings the page came with, read once: the first frame is drawn in them.
  const start = useRef<AppSettings | null | undefined>(undefined);
  if (start.current === undefined) start.current = startSettings();
  // One held (mode, preset) per window, changed by the settings and the event.
  const held = useRef(
    start.current ? { mode: start.current.theme, preset: presetOf(start.current) } : { mode: "system", preset: DEFAULT_PRESET },
  ).current;

  // Before the first paint, so no frame shows other colours.
  useLayoutEffect(() => {
    if (start.current) applyTheme(held.mode, held.preset);
  }, [held]);

  useEffect(() => {
    let live = true;
    const query = typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
    const onChange = () => {
      if (held.mode === "system") applyTheme("system", held.preset);
    };
    query?.addEventListener?.("change", onChange);
    // A page that came without its settings asks for them.
    if (!start.current)
      commands.getSettings().then(
        (settings) => {
          if (!live) return;
          held.mode = settings.theme;
          held.preset = presetOf(settings);
          applyTheme(held.mode, held.preset);
        },
        () => {
          if (live) applyTheme("system", DEFAULT_PRESET);
        },
      );
    return () => {
      live = false;
      query?.removeEventListener?.("change", onChange);
    };
  }, [held]);

  useBackendEvent("settings-updated", (settings) => {
    held.mode = settings.theme;
    held.preset = presetOf(settings);
    applyTheme(held.mode, held.preset);
  });
}

