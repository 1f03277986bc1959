import { render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { applyTheme, findThemePreset, useTheme } from "../../src/frame/theme";
import { THEME_PRESETS } from "../../src/presets";
import { installFakeBridge, servePageData, settle } from "./fakeBridge";
import { settings } from "./records";

const root = document.documentElement;
const vars = () => Array.from({ length: root.style.length }, (_, i) => root.style.item(i)).filter((p) => p.startsWith("--vl-"));
const bg = () => root.style.getPropertyValue("--vl-bg");

function ThemeProbe() {
  useTheme();
  return null;
}

describe("theme", () => {
  it("writes the eight palette variables in order and the dark class", () => {
    applyTheme("dark", "slate-executive");
    expect(vars()).toEqual(["--vl-bg", "--vl-bg-rail", "--vl-surface-hover", "--vl-border", "--vl-ink", "--vl-ink-muted", "--vl-accent", "--vl-accent-fg"]);
    expect(root.classList.contains("dark")).toBe(true);
    expect(bg()).toBe("#0F172A");
    applyTheme("light", "slate-executive");
    expect(root.classList.contains("dark")).toBe(false);
    expect(bg()).toBe("#F8FAFC");
  });

  it("follows the system preference only in system mode", () => {
    const media = vi.fn().mockReturnValue({ matches: true, addEventListener() {}, removeEventListener() {} });
    vi.stubGlobal("matchMedia", media);
    applyTheme("system", "warm-paper");
    expect(root.classList.contains("dark")).toBe(true);
    expect(bg()).toBe("#1A1613");
    applyTheme("light", "warm-paper");
    expect(root.classList.contains("dark")).toBe(false);
    vi.unstubAllGlobals();
  });

  it("falls back to the first preset for an unknown id", () => {
    expect(THEME_PRESETS).toHaveLength(16);
    expect(findThemePreset("no-such-preset").id).toBe("linear-neutral");
    applyTheme("light", "");
    expect(bg()).toBe("#FFFFFF");
  });

  it("applies the stored theme, a failed load as system, and an empty preset from the event as the default", async () => {
    const fake = installFakeBridge("pill");
    fake.answer("get_settings", settings({ theme: "dark", theme_preset: "matcha-calm" }));
    render(<ThemeProbe />);
    await settle();
    expect(bg()).toBe("#131915");
    await fake.emit("settings-updated", settings({ theme: "light", theme_preset: "" }));
    expect(bg()).toBe("#FFFFFF");

    const failing = installFakeBridge("popover");
    failing.fail("get_settings", "Failed to open userdata.db: locked");
    root.removeAttribute("style");
    render(<ThemeProbe />);
    await settle();
    expect(bg()).toBe("#FFFFFF");
  });

  it("a page served with its settings draws its first frame in them and asks for nothing; one without asks", async () => {
    const fake = installFakeBridge("popover");
    fake.answer("get_settings", settings({ theme: "light", theme_preset: "warm-paper" }));
    servePageData(JSON.stringify({ settings: settings({ theme: "dark", theme_preset: "rose-quartz" }) }));
    render(<ThemeProbe />);
    // Right after the first render, before any answer could have come.
    expect(bg()).toBe("#1A1417");
    expect(root.classList.contains("dark")).toBe(true);
    await settle();
    expect(fake.callsOf("get_settings")).toEqual([]);
    expect(bg()).toBe("#1A1417");
    await fake.emit("settings-updated", settings({ theme: "light", theme_preset: "matcha-calm" }));
    expect(bg()).toBe("#F7FAF7");
  });

  it.each([
    ["no data block", null],
    ["a block that is not JSON", "{settings:"],
    ["a block without settings", JSON.stringify({ other: 1 })],
  ])("with %s the page asks for its settings", async (_what, text) => {
    const fake = installFakeBridge("pill");
    fake.answer("get_settings", settings({ theme: "dark", theme_preset: "matcha-calm" }));
    if (text !== null) servePageData(text);
    render(<ThemeProbe />);
    await settle();
    expect(fake.callsOf("get_settings")).toHaveLength(1);
    expect(bg()).toBe("#131915");
  });
});
