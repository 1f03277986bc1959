import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { StowedWord } from "../../src/bridge";
import { DashboardView, UPDATE_NOTIFY_KEY } from "../../src/dashboard/DashboardView";
import { startDashboardLoads } from "../../src/dashboard/firstLoads";
import { installFakeBridge, servePageData, settle, type FakeBridge } from "./fakeBridge";
import { settings } from "./records";

const update = { current_version: "3.8.3", latest_version: "3.9.0", update_available: true, download_url: "", changelog_url: "https://x/notes", exe_size: "" };

async function dashboard(over = {}, platform?: "windows" | "linux"): Promise<FakeBridge> {
  const fake = installFakeBridge("dashboard", platform);
  fake.answer("get_settings", settings(over));
  render(<DashboardView />);
  await settle();
  return fake;
}

const tab = async (fake: FakeBridge, id: string) => fake.emit("dashboard-tab", id);

describe("API key vault", () => {
  it("a failed deletion shows its error and keeps showing the stored key", async () => {
    const fake = await dashboard({ has_ai_api_key: true });
    await tab(fake, "ai");
    fake.fail("clear_ai_api_key", "Failed to open userdata.db: database is locked");
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await settle();
    expect(screen.getByRole("status").textContent).toBe("Error: Failed to open userdata.db: database is locked");
    expect(screen.getByText("API Key Encrypted & Stored Securely")).toBeTruthy();
    expect(screen.queryByText("Stored API key deleted permanently.")).toBeNull();
  });

  it("a deletion that worked says so for 2 s and brings the form back", async () => {
    vi.useFakeTimers();
    try {
      const fake = await dashboard({ has_ai_api_key: true, ai_provider: "groq" });
      await tab(fake, "ai");
      fireEvent.click(screen.getByRole("button", { name: "Delete" }));
      await act(async () => {});
      expect(screen.getByRole("status").textContent).toBe("Stored API key deleted permanently.");
      expect(screen.getByPlaceholderText("Paste Groq key (gsk_…)")).toBeTruthy();
      await act(async () => void vi.advanceTimersByTime(2000));
      expect(screen.queryByRole("status")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("a failed save shows the program's text after Error: and keeps the typed key", async () => {
    const fake = await dashboard();
    await tab(fake, "ai");
    const box = screen.getByPlaceholderText("Paste Gemini key (AIza…)") as HTMLInputElement;
    expect((screen.getByRole("button", { name: /Lock & Save Key/ }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(box, { target: { value: "  AIzaSecret  " } });
    fake.fail("set_ai_api_key", "Windows DPAPI encryption failed: access denied");
    fireEvent.click(screen.getByRole("button", { name: /Lock & Save Key/ }));
    await settle();
    expect(fake.callsOf("set_ai_api_key")).toEqual([{ apiKey: "AIzaSecret" }]);
    expect(screen.getByRole("status").textContent).toBe("Error: Windows DPAPI encryption failed: access denied");
    expect(box.value).toBe("  AIzaSecret  ");
  });

  it.each([
    ["windows", "Key encrypted via Windows DPAPI and locked."],
    ["linux", "Key sealed with AES-256-GCM and locked."],
  ] as const)("a save on %s names that platform's sealing", async (platform, message) => {
    const fake = await dashboard({}, platform);
    await tab(fake, "ai");
    fireEvent.change(screen.getByPlaceholderText("Paste Gemini key (AIza…)"), { target: { value: "AIzaKey" } });
    fireEvent.click(screen.getByRole("button", { name: /Lock & Save Key/ }));
    await settle();
    expect(screen.getByRole("status").textContent).toBe(message);
    expect(screen.getByText("API Key Encrypted & Stored Securely")).toBeTruthy();
  });
});

describe("local models", () => {
  it("install and pull failures show the program's text; a cancelled pull shows nothing", async () => {
    const fake = await dashboard({ ai_provider: "ollama", ai_model: "mistral" });
    fake.answer("check_ollama_status", { installed: false, running: false, exe_path: null, installed_models: [] });
    await tab(fake, "ai");
    await settle();
    fake.fail("install_ollama", "Ollama installer download was cancelled.");
    fireEvent.click(screen.getByRole("button", { name: /Download & Install Ollama/ }));
    await settle();
    expect(screen.getByText("Ollama installer download was cancelled.")).toBeTruthy();
    expect(fake.callsOf("install_ollama")).toEqual([{ endpoint: "http://127.0.0.1:11434" }]);

    fake.answer("install_ollama", { installed: true, running: true, exe_path: "/x/ollama", installed_models: ["llama3.2:latest"] });
    fireEvent.click(screen.getByRole("button", { name: /Download & Install Ollama/ }));
    await settle();
    expect(screen.getByRole("button", { name: "Download mistral (varies)" })).toBeTruthy();
    fake.fail("pull_ollama_model", "Model download cancelled.");
    fireEvent.click(screen.getByRole("button", { name: "Download mistral (varies)" }));
    await settle();
    expect(screen.queryByText("Model download cancelled.")).toBeNull();
    fake.fail("pull_ollama_model", "pull model manifest: file does not exist");
    fireEvent.click(screen.getByRole("button", { name: "Download mistral (varies)" }));
    await settle();
    expect(screen.getByText("pull model manifest: file does not exist")).toBeTruthy();

    await fake.emit("ollama-progress", { stage: "cancelled", percent: null, detail: "Download cancelled." });
    expect(screen.getByText("Download cancelled.")).toBeTruthy();
    expect(screen.queryByTestId("ollama-progress-bar")).toBeNull();
  });
});

describe("update check and its storage key", () => {
  it("checks 1800 ms after opening unless the key holds 0; a manual check reports in the strip", async () => {
    vi.useFakeTimers();
    try {
      window.localStorage.setItem(UPDATE_NOTIFY_KEY, "0");
      const fake = await dashboard();
      await act(async () => void vi.advanceTimersByTime(5000));
      expect(fake.callsOf("check_app_update")).toEqual([]);

      fake.fail("check_app_update", "HTTP client error: timed out");
      fireEvent.click(screen.getByRole("button", { name: "Help & Updates" }));
      fireEvent.click(screen.getByText("Check for Updates"));
      await act(async () => {});
      expect(screen.getByRole("status").textContent).toBe("Could not reach Vorlane update server.");

      fireEvent.click(screen.getByRole("button", { name: "Help & Updates" }));
      fireEvent.click(screen.getByText("Update Alerts: Off"));
      expect(window.localStorage.getItem(UPDATE_NOTIFY_KEY)).toBe("1");
      expect(screen.getByText("Update Alerts: On")).toBeTruthy();
      fake.answer("check_app_update", update);
      await act(async () => void vi.advanceTimersByTime(1800));
      expect(fake.callsOf("check_app_update")).toHaveLength(2);
      expect(screen.getByText("Vorlane v3.9.0 is available")).toBeTruthy();
      expect(screen.queryByText("Download")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("a manual check without an update names the version the program reported", async () => {
    window.localStorage.setItem(UPDATE_NOTIFY_KEY, "0");
    const fake = await dashboard();
    fake.answer("check_app_update", { ...update, current_version: "3.8.4", update_available: false });
    fireEvent.click(screen.getByRole("button", { name: "Help & Updates" }));
    fireEvent.click(screen.getByText("Check for Updates"));
    await settle();
    expect(screen.getByRole("status").textContent).toBe("You are on the latest version (v3.8.4).");
  });
});

describe("triggers", () => {
  it("records a shortcut, also after leaving the tab, and saves the whole record", async () => {
    const fake = await dashboard({ global_shortcut: "" });
    await tab(fake, "triggers");
    fireEvent.click(screen.getByRole("button", { name: "Not set" }));
    expect(screen.getByRole("button", { name: "Press keys…" })).toBeTruthy();
    await tab(fake, "vault");
    fireEvent.keyDown(window, { key: "k" });
    fireEvent.keyDown(window, { key: "K", shiftKey: true });
    fireEvent.keyDown(window, { key: " ", ctrlKey: true, altKey: true });
    await settle();
    const saved = fake.callsOf("save_settings");
    expect(saved).toHaveLength(1);
    expect(saved[0].settings).toEqual(settings({ global_shortcut: "Ctrl+Alt+Space" }));
    await tab(fake, "triggers");
    expect(screen.getByRole("button", { name: "Ctrl+Alt+Space" })).toBeTruthy();
  });
});

describe("glossary and paused apps", () => {
  it("splits the alternates at commas and empties the form whatever the outcome", async () => {
    const fake = await dashboard();
    await tab(fake, "glossary");
    fake.fail("upsert_custom_word", "UNIQUE constraint failed");
    fireEvent.change(screen.getByPlaceholderText("Term or acronym (e.g. QBR, Vorlane)"), { target: { value: " QBR " } });
    fireEvent.change(screen.getByPlaceholderText("Clear, concise definition…"), { target: { value: "Quarterly review" } });
    fireEvent.change(screen.getByPlaceholderText("Optional alternates, comma-separated"), { target: { value: " a, ,b ,, " } });
    fireEvent.click(screen.getByRole("button", { name: /Save Term/ }));
    await settle();
    expect(fake.callsOf("upsert_custom_word")).toEqual([{ word: "QBR", pos: "noun", definition: "Quarterly review", synonyms: ["a", "b"] }]);
    expect((screen.getByPlaceholderText("Term or acronym (e.g. QBR, Vorlane)") as HTMLInputElement).value).toBe("");
  });

  it("a running app picked from the list is paused under its name without .exe", async () => {
    const fake = installFakeBridge("dashboard");
    fake.answer("get_settings", settings());
    fake.answer("list_running_apps", [{ process_name: "Photoshop.EXE", window_title: "Untitled-1" }]);
    render(<DashboardView />);
    await settle();
    await tab(fake, "paused");
    fireEvent.change(screen.getByRole("combobox", { name: "Running apps" }), { target: { value: "Photoshop.EXE" } });
    await settle();
    expect(fake.callsOf("add_blacklisted_app")).toEqual([{ processName: "Photoshop.EXE", displayName: "Photoshop" }]);
  });

  it.each([
    ["windows", "Or enter process name (e.g. photoshop.exe)"],
    ["linux", "Or enter process name (e.g. gimp)"],
  ] as const)("the process-name hint on %s gives a name of that platform", async (platform, hint) => {
    const fake = await dashboard({}, platform);
    await tab(fake, "paused");
    expect(screen.getByPlaceholderText(hint)).toBeTruthy();
  });
});

describe("vault exports", () => {
  it.each([
    [{ path: "/home/u/Downloads/vorlane-vault.md", error: null }, "Saved to /home/u/Downloads/vorlane-vault.md"],
    [{ path: null, error: "Couldn't create /home/u/Downloads: Permission denied" }, "Export failed: Couldn't create /home/u/Downloads: Permission denied"],
  ])("the vault says where the shell saved an export", async (payload, text) => {
    const fake = await dashboard();
    await fake.emit("download-finished", payload);
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe("frame", () => {
  it("every tab opens at the top of the content area, whichever way it is reached", async () => {
    const fake = await dashboard();
    const main = document.querySelector("main")!;
    main.scrollTop = 72;
    await tab(fake, "whatsnew");
    expect(main.scrollTop).toBe(0);
    main.scrollTop = 72;
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(main.scrollTop).toBe(0);
  });

  it("an unknown tab keeps the tab but reloads the lists; confirm-exit opens the dialog", async () => {
    const fake = await dashboard();
    const lists = () => fake.callsOf("list_stowed_words").length;
    const before = lists();
    await tab(fake, "nonsense");
    expect(lists()).toBe(before + 1);
    expect(screen.getByText("Your personal vocabulary vault saved from any desktop app.")).toBeTruthy();
    await fake.emit("confirm-exit", null);
    fireEvent.click(screen.getByRole("button", { name: "Exit App" }));
    expect(fake.callsOf("quit_app")).toHaveLength(1);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByText("Exit Vorlane?")).toBeNull();
  });

  it("a failed save keeps the edit on screen and shows no Saved", async () => {
    const fake = await dashboard();
    await tab(fake, "settings");
    fake.fail("save_settings", "disk I/O error");
    fireEvent.click(screen.getByRole("button", { name: "Dark" }));
    await settle();
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(screen.getByRole("button", { name: "Dark" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.queryByText("Saved")).toBeNull();
  });
});

describe("start", () => {
  it("a dashboard served with its settings shows them without asking", async () => {
    const fake = installFakeBridge("dashboard");
    fake.answer("get_settings", settings({ ai_provider: "offline" }));
    servePageData(JSON.stringify({ settings: settings({ ai_provider: "groq", has_ai_api_key: false }) }));
    render(<DashboardView />);
    await settle();
    await tab(fake, "ai");
    expect(screen.getByPlaceholderText("Paste Groq key (gsk_…)")).toBeTruthy();
    expect(fake.callsOf("get_settings")).toEqual([]);
  });

  const word: StowedWord = { id: 1, word: "lucid", selected_pos: "adj", definition: "clear", synonyms: [], context_sentence: null, source_app: null, created_at: "2026-12-01" };
  const emptyText = "No stowed words yet.";
  const flashcards = () => (screen.getByRole("button", { name: /Flashcards/ }) as HTMLButtonElement).disabled ? "off" : "on";

  it.each([
    ["nothing, it says the vault is empty", [], emptyText, "off", false],
    ["a word, it shows its words", [word], null, "on", false],
    ["nothing, asked as the page started, it says the vault is empty", [], emptyText, "off", true],
    ["a word, asked as the page started, it shows its words", [word], null, "on", true],
  ])("a vault not answered yet is not called empty; answered with %s", async (_what, answer, text, cards, early) => {
    const fake = installFakeBridge("dashboard");
    fake.answer("get_settings", settings());
    let reply: (words: StowedWord[]) => void = () => {};
    fake.answer("list_stowed_words", () => new Promise<StowedWord[]>((done) => (reply = done)));
    if (early) startDashboardLoads();
    render(<DashboardView />);
    await settle();
    expect(screen.queryByText(emptyText)).toBeNull();
    await act(async () => reply(answer));
    await settle();
    expect(screen.queryByText(emptyText)?.textContent ?? null).toBe(text);
    expect(flashcards()).toBe(cards);
    expect(fake.callsOf("list_stowed_words")).toHaveLength(1);
  });

  it("the vault asked for as the page starts is in the first render and is asked for again only by a search", async () => {
    const fake = installFakeBridge("dashboard");
    fake.answer("get_settings", settings());
    fake.answer("list_stowed_words", [word]);
    fake.answer("list_recent_lookups", [{ word: "candor", looked_up_at: "2026-12-01" }]);
    startDashboardLoads();
    await settle();
    render(<DashboardView />);
    expect(flashcards()).toBe("on");
    expect(screen.getByText("candor")).toBeTruthy();
    const afterSearchDelay = async () => {
      await act(async () => void (await new Promise((done) => setTimeout(done, 150))));
      await settle();
    };
    await afterSearchDelay();
    expect(fake.callsOf("list_stowed_words")).toEqual([{ search: null }]);
    expect(fake.callsOf("list_recent_lookups")).toHaveLength(1);
    // A search, then back to the whole vault.
    const box = screen.getByPlaceholderText("Search saved words, definitions, or sentences…");
    fireEvent.change(box, { target: { value: "lu" } });
    await afterSearchDelay();
    fireEvent.change(box, { target: { value: "" } });
    await afterSearchDelay();
    expect(fake.callsOf("list_stowed_words")).toEqual([{ search: null }, { search: "lu" }, { search: null }]);
  });
});
