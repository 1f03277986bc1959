import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { listenEarly, type LookupResult } from "../../src/bridge";
import { PopoverView } from "../../src/popover/PopoverView";
import { installFakeBridge, settle, type FakeBridge } from "./fakeBridge";
import { lookup, selection, settings } from "./records";

async function openCard(fake: FakeBridge, data: { quick_search?: boolean; selection?: ReturnType<typeof selection> | null; lookup?: LookupResult | null }) {
  render(<PopoverView />);
  await settle();
  await fake.emit("popover-data", { quick_search: false, selection: selection("happy"), lookup: lookup("happy"), ...data });
  await settle();
}

function popover(provider = "gemini") {
  const fake = installFakeBridge("popover");
  fake.answer("get_settings", settings({ ai_provider: provider }));
  fake.answer("lookup_word", ({ word }: Record<string, unknown>) => lookup(String(word)));
  return fake;
}

const key = (k: string, extra: Partial<KeyboardEventInit> = {}) => act(() => void fireEvent.keyDown(window, { key: k, ...extra }));

describe("quick search", () => {
  it("waits for a 60 ms pause, then looks up the whole word once; clearing shows the recent look-ups", async () => {
    vi.useFakeTimers();
    try {
      const fake = popover();
      fake.answer("list_recent_lookups", [{ word: "ephemeral", looked_up_at: "2026-12-15 10:00:00" }]);
      render(<PopoverView />);
      await fake.emit("popover-data", { quick_search: true, selection: null, lookup: null });
      await act(async () => void vi.advanceTimersByTime(40));
      const field = screen.getByPlaceholderText("Type any word, typo, or phrase…");
      expect(document.activeElement).toBe(field);
      for (const text of ["h", "ha", "hap", "happ", "happy"]) {
        fireEvent.change(field, { target: { value: text } });
        await act(async () => void vi.advanceTimersByTime(59));
      }
      expect(fake.callsOf("lookup_word")).toEqual([]);
      await act(async () => void vi.advanceTimersByTime(1));
      expect(fake.callsOf("lookup_word")).toEqual([{ word: "happy" }]);
      await act(async () => void vi.advanceTimersByTime(0));
      expect(screen.getByText("meaning of happy")).toBeTruthy();

      const before = fake.callsOf("list_recent_lookups").length;
      fireEvent.change(field, { target: { value: "  " } });
      await act(async () => void vi.advanceTimersByTime(100));
      expect(fake.callsOf("lookup_word")).toHaveLength(1);
      expect(fake.callsOf("list_recent_lookups").length).toBe(before + 1);
      expect(screen.getByText("ephemeral")).toBeTruthy();

      // In the search field the card's keys edit the text; Escape still hides the card.
      field.focus();
      await key("1");
      await key("Backspace");
      expect(fake.callsOf("swap_word")).toEqual([]);
      await key("Escape");
      expect(fake.callsOf("hide_popover")).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("drill-down", () => {
  it("keeps nine earlier cards after twelve drills and walks them back newest first", async () => {
    const fake = popover();
    let drilled = 0;
    fake.answer("lookup_word", () => lookup(`w${++drilled}`));
    await openCard(fake, { lookup: lookup("w0") });
    for (let i = 1; i <= 12; i++) {
      fireEvent.click(screen.getByText("glad"), { ctrlKey: true });
      await settle();
    }
    expect(screen.getByRole("heading").textContent).toBe("w12");
    expect(screen.getByText("Back to w11")).toBeTruthy();
    const seen: string[] = [];
    for (let i = 0; i < 9; i++) {
      const back = screen.getByText(/^Back to /);
      seen.push(back.textContent!.replace("Back to ", ""));
      fireEvent.click(back);
      await settle(1);
    }
    expect(seen).toEqual(["w11", "w10", "w9", "w8", "w7", "w6", "w5", "w4", "w3"]);
    expect(screen.queryByText(/^Back to /)).toBeNull();
  });
});

describe("keyboard", () => {
  it("Tab cycles the parts of speech, numbers swap the shown chips, Shift auditions, Backspace goes back", async () => {
    const fake = popover();
    fake.answer("swap_word", ({ replacement }: Record<string, unknown>) => ({ action: "swapped", final_word: String(replacement) }));
    await openCard(fake, {});
    await key("Tab");
    expect(screen.getByText("noun sense of happy")).toBeTruthy();
    await key("Tab");
    expect(screen.getByText("meaning of happy")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "formal" }));
    await key("1");
    await key("@", { code: "Digit2", shiftKey: true });
    await settle();
    const swaps = fake.callsOf("swap_word");
    expect(swaps.map((s) => [s.replacement, s.keepSelected])).toEqual([
      ["cheerful", false],
      ["content", true],
    ]);
    expect(swaps[0]).toMatchObject({ targetHwnd: 77, originalWord: "happy", isEditable: true });
    expect(screen.getByText("Auditioning “content”")).toBeTruthy();

    fireEvent.click(screen.getByText("glad"), { ctrlKey: true });
    await settle();
    await key("Backspace");
    await settle();
    expect(screen.queryByText(/^Back to /)).toBeNull();
  });

  it("Escape on a pinned card unpins it in the page and the program, then hides it", async () => {
    const fake = popover();
    await openCard(fake, {});
    fireEvent.click(screen.getByRole("button", { name: "Pin popover open" }));
    await key("Escape");
    expect(fake.callsOf("set_popover_pinned")).toEqual([{ pinned: true }, { pinned: false }]);
    expect(fake.callsOf("hide_popover")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Pin popover open" })).toBeTruthy();
  });

  it("the number keys do nothing while the explanation is open", async () => {
    const fake = popover();
    fake.answer("explain_in_context", { contextual_meaning: "pleased", better_alternatives: [], native_gloss: null, provider_used: "gemini" });
    await openCard(fake, {});
    fireEvent.click(screen.getByText("Explain in context →"));
    await settle();
    await key("1");
    expect(fake.callsOf("swap_word")).toEqual([]);
  });
});

describe("copy and swap toasts", () => {
  it("a failed swap copies the word instead and says so", async () => {
    const fake = popover();
    fake.fail("swap_word", "The target window is gone.");
    await openCard(fake, {});
    fireEvent.click(screen.getByText("glad"));
    await settle();
    expect(fake.callsOf("copy_to_clipboard")).toEqual([{ text: "glad" }]);
    expect(screen.getByRole("status").textContent).toBe("Copied “glad”");
  });

  it("a swap whose copy fails too shows the clipboard's error, not Copied", async () => {
    const fake = popover();
    fake.fail("swap_word", "The target window is gone.");
    fake.fail("copy_to_clipboard", "Clipboard is held by another program.");
    await openCard(fake, {});
    fireEvent.click(screen.getByText("glad"));
    await settle();
    expect(screen.getByRole("status").textContent).toBe("Clipboard is held by another program.");
  });

  it("a copy-only swap names the adapted word", async () => {
    const fake = popover();
    fake.answer("swap_word", { action: "copied", final_word: "Glad" });
    await openCard(fake, { selection: selection("Happy", { is_editable: false }) });
    fireEvent.click(screen.getByText("glad"));
    await settle();
    expect(fake.callsOf("swap_word")[0]).toMatchObject({ isEditable: false, originalWord: "Happy" });
    expect(screen.getByRole("status").textContent).toBe("Copied “Glad”");
  });

  it("Copy Definition says copied only when it was", async () => {
    const fake = popover();
    await openCard(fake, {});
    fireEvent.click(screen.getByRole("button", { name: "More actions" }));
    fireEvent.click(screen.getByText("Copy Definition"));
    await settle();
    expect(fake.callsOf("copy_to_clipboard")).toEqual([{ text: "happy (adj): meaning of happy" }]);
    expect(screen.getByRole("status").textContent).toBe("Definition copied");

    fake.fail("copy_to_clipboard", "Clipboard is held by another program.");
    fireEvent.click(screen.getByRole("button", { name: "More actions" }));
    fireEvent.click(screen.getByText("Copy Definition"));
    await settle();
    expect(screen.getByRole("status").textContent).toBe("Clipboard is held by another program.");
  });

  it("stowing sends the sense and the first six alternates", async () => {
    const fake = popover();
    fake.answer("toggle_stow_word", true);
    await openCard(fake, {});
    fireEvent.click(screen.getByRole("button", { name: "Stow word to Vault" }));
    await settle();
    expect(fake.callsOf("toggle_stow_word")).toEqual([
      { word: "happy", selectedPos: "adj", definition: "meaning of happy", synonyms: ["glad", "cheerful", "joyful", "content"], contextSentence: "A happy sentence.", sourceApp: "gedit" },
    ]);
    expect(screen.getByRole("status").textContent).toBe("Stowed to Vault");
  });
});

describe("error texts shown unchanged", () => {
  it("explain and rewrite failures show the program's text", async () => {
    const fake = popover();
    fake.fail("explain_in_context", "Model did not return valid JSON.");
    await openCard(fake, {});
    fireEvent.click(screen.getByText("Explain in context →"));
    await settle();
    expect(screen.getByText("Model did not return valid JSON.")).toBeTruthy();

    const phrase = lookup("in order to", {
      found: false,
      senses: [],
      phrase_analysis: { word_count: 3, char_count: 11, clutter_fixes: [], simplified_phrase: null },
    });
    fake.fail("rewrite_phrase", "Groq API error 401: invalid api key");
    await fake.emit("popover-data", { quick_search: false, selection: selection("in order to"), lookup: phrase });
    fireEvent.click(screen.getByRole("button", { name: "Fix Grammar" }));
    await settle();
    expect(fake.callsOf("rewrite_phrase")).toEqual([{ phrase: "in order to", style: "grammar" }]);
    expect(screen.getByText("Groq API error 401: invalid api key")).toBeTruthy();
  });
});

describe("a new card", () => {
  const many = (lemma: string) =>
    lookup(lemma, { senses: [1, 2, 3, 4, 5].map((n) => ({ ...lookup(lemma).senses[0], definition: `meaning ${n} of ${lemma}` })) });

  it("starts with its meanings collapsed, while a drill-down keeps the list as it was", async () => {
    const fake = popover();
    fake.answer("lookup_word", ({ word }: Record<string, unknown>) => many(String(word)));
    await openCard(fake, { lookup: many("run") });
    fireEvent.click(screen.getByText("+ 3 more meanings"));
    expect(screen.getByText("meaning 5 of run")).toBeTruthy();

    fireEvent.click(screen.getByText("glad"), { ctrlKey: true });
    await settle();
    expect(screen.getByText("meaning 5 of glad")).toBeTruthy();
    expect(screen.getByText("Show fewer meanings")).toBeTruthy();

    await fake.emit("popover-data", { quick_search: false, selection: selection("bright"), lookup: many("bright") });
    await settle();
    expect(screen.getByText("+ 3 more meanings")).toBeTruthy();
    expect(screen.queryByText("meaning 3 of bright")).toBeNull();
  });

  it("opens at the top of its body, while a drill-down leaves the body where it was ", async () => {
    const fake = popover();
    await openCard(fake, { lookup: lookup("run") });
    const body = screen.getByTestId("card-body");
    body.scrollTop = 410;
    fireEvent.click(screen.getByText("glad"), { ctrlKey: true });
    await settle();
    expect(body.scrollTop).toBe(410);
    await fake.emit("popover-data", { quick_search: false, selection: selection("bright"), lookup: lookup("bright") });
    await settle();
    expect(body.scrollTop).toBe(0);
  });
});

describe("the window's height", () => {
  it("a new card's height goes to the window at once, not after a frame a hidden window does not draw", async () => {
    const frames = vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 0);
    const box = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ height: 300.2 } as DOMRect);
    try {
      const fake = popover();
      await openCard(fake, {});
      expect(fake.callsOf("resize_popover_height")).toEqual([{ height: 319 }]);
      box.mockReturnValue({ height: 120 } as DOMRect);
      await fake.emit("popover-data", { quick_search: false, selection: selection("bright"), lookup: lookup("bright") });
      await settle();
      expect(fake.callsOf("resize_popover_height")).toEqual([{ height: 319 }, { height: 138 }]);
    } finally {
      frames.mockRestore();
      box.mockRestore();
    }
  });
});

describe("a card made when it is first shown", () => {
  const cardOf = (word: string) => ({ quick_search: false, selection: selection(word), lookup: lookup(word) });

  it("a card whose page is still starting when its data is sent shows that data once it mounts", async () => {
    const fake = popover();
    listenEarly();
    await fake.emit("popover-data", cardOf("lucid"));
    render(<PopoverView />);
    await settle();
    expect(screen.getByRole("heading", { name: "lucid" })).toBeTruthy();
  });

  it("the sample card its window warms up with is drawn by the same path, and the first real card replaces it", async () => {
    const fake = popover();
    listenEarly();
    await fake.emit("popover-warm-up", cardOf("quick"));
    render(<PopoverView />);
    await settle();
    expect(screen.getByRole("heading", { name: "quick" })).toBeTruthy();
    await fake.emit("popover-data", cardOf("lucid"));
    await settle();
    expect(screen.getByRole("heading", { name: "lucid" })).toBeTruthy();
    expect(screen.queryByRole("heading", { name: "quick" })).toBeNull();
  });

  it("a card is in the page, with its height sent, when its event returns", async () => {
    const fake = popover();
    render(<PopoverView />);
    await settle();
    const sent = fake.callsOf("resize_popover_height").length;
    const actEnvironment = Reflect.get(globalThis, "IS_REACT_ACT_ENVIRONMENT");
    Reflect.set(globalThis, "IS_REACT_ACT_ENVIRONMENT", false);  // as in the shell
    try {
      for (const [event, word] of [["popover-warm-up", "quick"], ["popover-data", "lucid"]] as const) {
        fake.emitBare(event, cardOf(word));
        expect(screen.getByRole("heading", { name: word })).toBeTruthy();
      }
    } finally {
      Reflect.set(globalThis, "IS_REACT_ACT_ENVIRONMENT", actEnvironment);
    }
    expect(fake.callsOf("resize_popover_height").length).toBe(sent + 2);
  });
});
