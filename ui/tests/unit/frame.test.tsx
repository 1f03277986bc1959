import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { AppContextMenu } from "../../src/frame/AppContextMenu";
import { DisplayErrorBoundary } from "../../src/frame/DisplayErrorBoundary";
import { PillView } from "../../src/pill/PillView";
import { installFakeBridge, settle } from "./fakeBridge";
import { selection } from "./records";

let fail = true;
function Fragile() {
  if (fail) throw new Error("bad state");
  return <p>view is back</p>;
}

describe("frame", () => {
  it("the error boundary shows its panel and Restore Window mounts the view afresh", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <DisplayErrorBoundary>
        <Fragile />
      </DisplayErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toBeTruthy();
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Restore Window" }));
    expect(screen.getByText("view is back")).toBeTruthy();
  });

  it("Paste from the menu replaces the field's selection and leaves the caret after it", async () => {
    installFakeBridge("dashboard");
    Object.defineProperty(navigator, "clipboard", { value: { readText: () => Promise.resolve("big") }, configurable: true });
    function Field() {
      const [value, setValue] = useState("a small cat");
      return <input aria-label="field" value={value} onChange={(e) => setValue(e.target.value)} />;
    }
    render(
      <>
        <Field />
        <AppContextMenu windowLabel="dashboard" />
      </>,
    );
    const field = screen.getByLabelText("field") as HTMLInputElement;
    field.setSelectionRange(2, 7);
    fireEvent.contextMenu(field, { clientX: 20, clientY: 20 });
    expect((screen.getByRole("menuitem", { name: /Cut/ }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole("menuitem", { name: /Paste/ }));
    await settle();
    expect(field.value).toBe("a big cat");
    expect(field.selectionStart).toBe(5);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    ["refused", () => Promise.reject(new Error("NotAllowedError"))],
    ["empty", () => Promise.resolve("")],
  ])("a %s clipboard read pastes through the document's own command", async (_, readText) => {
    installFakeBridge("dashboard");
    Object.defineProperty(navigator, "clipboard", { value: { readText }, configurable: true });
    const execCommand = vi.fn(() => true);
    Object.defineProperty(document, "execCommand", { value: execCommand, configurable: true });
    try {
      render(
        <>
          <input aria-label="field" defaultValue="kept" />
          <AppContextMenu windowLabel="dashboard" />
        </>,
      );
      const field = screen.getByLabelText("field") as HTMLInputElement;
      fireEvent.contextMenu(field, { clientX: 20, clientY: 20 });
      fireEvent.click(screen.getByRole("menuitem", { name: /Paste/ }));
      await settle();
      expect(execCommand).toHaveBeenCalledWith("paste");
      expect(field.value).toBe("kept");
      expect(document.activeElement).toBe(field);
    } finally {
      delete (document as { execCommand?: unknown }).execCommand;
    }
  });

  it("no menu at all outside the dashboard", () => {
    installFakeBridge("popover");
    render(<AppContextMenu windowLabel="popover" />);
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("the pill's tooltip names the selection, and a press opens the card", async () => {
    const fake = installFakeBridge("pill");
    render(<PillView />);
    await settle();
    const button = screen.getByRole("button");
    expect(button.getAttribute("title")).toBe("Open Vorlane");
    await fake.emit("selection-detected", selection("ephemeral"));
    expect(button.getAttribute("title")).toBe('Look up "ephemeral"');
    fireEvent.mouseDown(button);
    expect(fake.callsOf("open_popover_from_pill")).toHaveLength(1);
  });
});
