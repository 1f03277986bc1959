import { useEffect, useRef } from "react";
import { commands, type AppSettings } from "../bridge";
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
  // One held (mode, preset) per window, changed by the settings and the event.
  const held = useRef({ mode: "system", preset: DEFAULT_PRESET }).current;

  useEffect(() => {
    let live = true;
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
    const query = typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
    const onChange = () => {
      if (held.mode === "system") applyTheme("system", held.preset);
    };
    query?.addEventListener?.("change", onChange);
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

