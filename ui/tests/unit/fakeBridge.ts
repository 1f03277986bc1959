import { act } from "@testing-library/react";
import type { VorlaneBridge, WindowLabel } from "../../src/bridge";

type Answer = unknown | ((args: Record<string, unknown>) => unknown);

export interface FakeBridge {
  calls: { command: string; args: Record<string, unknown> }[];
  callsOf(command: string): Record<string, unknown>[];
  /** Sets an answer; a function gets the call's arguments. */
  answer(command: string, value: Answer): void;
  /** Makes a command fail with the given text. */
  fail(command: string, error: string): void;
  emit(event: string, payload: unknown): Promise<void>;
  // As the shell delivers it: outside React, no render flushed after it.
  emitBare(event: string, payload: unknown): void;
  bridge: VorlaneBridge;
}

export function installFakeBridge(label: WindowLabel = "dashboard", platform?: "windows" | "linux"): FakeBridge {
  const answers = new Map<string, Answer>();
  const failures = new Map<string, string>();
  const listeners = new Map<string, Set<(p: unknown) => void>>();
  const calls: FakeBridge["calls"] = [];
  const windowCall = (name: string) => () => {
    calls.push({ command: name, args: {} });
    return Promise.resolve();
  };
  const bridge: VorlaneBridge = {
    label,
    platform,
    invoke(command, args) {
      const a = (args ?? {}) as Record<string, unknown>;
      calls.push({ command, args: a });
      if (failures.has(command)) return Promise.reject(failures.get(command));
      const value = answers.get(command);
      if (value === undefined) return Promise.resolve(command.startsWith("list_") ? [] : null);
      return Promise.resolve(typeof value === "function" ? (value as (x: Record<string, unknown>) => unknown)(a) : value);
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return Promise.resolve(() => listeners.get(event)!.delete(handler));
    },
    window: { minimize: windowCall("window.minimize"), hide: windowCall("window.hide"), startDragging: windowCall("window.startDragging") },
  };
  window.vorlane = bridge;
  return {
    calls,
    callsOf: (command) => calls.filter((c) => c.command === command).map((c) => c.args),
    answer: (command, value) => {
      failures.delete(command);
      answers.set(command, value);
    },
    fail: (command, error) => failures.set(command, error),
    emit: async (event, payload) => {
      await act(async () => {
        for (const handler of listeners.get(event) ?? []) handler(payload);
      });
    },
    emitBare: (event, payload) => {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
    bridge,
  };
}

/** Lets pending promise callbacks run (inside act, so React applies their state). */
export async function settle(rounds = 3): Promise<void> {
  for (let i = 0; i < rounds; i++) await act(async () => {});
}

/** Serves the page with start data, as the program puts it in the document it serves. */
export function servePageData(text: string): void {
  const block = document.createElement("script");
  block.type = "application/json";
  block.id = "vorlane-page-data";
  block.textContent = text;
  document.head.appendChild(block);
}
