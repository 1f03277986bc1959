import { describe, expect, it } from "vitest";
import { commands, listen, listenEarly, platform, windowLabel } from "../../src/bridge";
import { installFakeBridge } from "./fakeBridge";

describe("bridge", () => {
  it("sends camelCase arguments and rejects with the program's text itself", async () => {
    const fake = installFakeBridge("popover");
    fake.fail("add_blacklisted_app", "Process name cannot be empty");
    await expect(commands.addBlacklistedApp(" ", null)).rejects.toBe("Process name cannot be empty");
    expect(fake.calls.at(-1)).toEqual({ command: "add_blacklisted_app", args: { processName: " ", displayName: null } });
    fake.bridge.invoke = () => Promise.reject(new Error("HTTP client error: timeout"));
    await expect(commands.checkAppUpdate()).rejects.toBe("HTTP client error: timeout");
  });

  it("open_dashboard without a tab sends no tab key", async () => {
    const fake = installFakeBridge();
    await commands.openDashboard();
    await commands.openDashboard("vault");
    expect(fake.callsOf("open_dashboard")).toEqual([{}, { tab: "vault" }]);
  });

  it("without a bridge calls fail and the label cannot be read; a missing platform counts as Windows", async () => {
    await expect(commands.getSettings()).rejects.toBeTypeOf("string");
    expect(() => windowLabel()).toThrow();
    installFakeBridge("pill");
    expect(windowLabel()).toBe("pill");
    expect(platform()).toBe("windows");
    installFakeBridge("pill", "linux");
    expect(platform()).toBe("linux");
  });

  it("an event sent while the page starts waits for the first listener of its name, the newest only", async () => {
    const fake = installFakeBridge("popover");
    listenEarly();
    await fake.emit("popover-data", { n: 1 });
    await fake.emit("popover-data", { n: 2 });
    const got: unknown[] = [];
    const release = await listen("popover-data", (p) => got.push(p));
    expect(got).toEqual([{ n: 2 }]);
    await fake.emit("popover-data", { n: 3 });
    expect(got).toEqual([{ n: 2 }, { n: 3 }]);
    // Once a view has listened, an event nobody hears is not kept for later.
    release();
    await fake.emit("popover-data", { n: 4 });
    const later: unknown[] = [];
    await listen("popover-data", (p) => later.push(p));
    expect(later).toEqual([]);
    await fake.emit("popover-data", { n: 5 });
    expect(later).toEqual([{ n: 5 }]);
  });

});
