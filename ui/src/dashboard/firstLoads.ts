import { commands, type RecentLookup, type StowedWord } from "../bridge";

/** A call and, once it has answered, its answer. */
export interface EarlyCall<T> {
  promise: Promise<T>;
  settled: { ok: true; value: T } | { ok: false } | null;
}

function early<T>(call: () => Promise<T>): EarlyCall<T> {
  const made: EarlyCall<T> = { promise: call(), settled: null };
  made.promise.then(
    (value) => (made.settled = { ok: true, value }),
    () => (made.settled = { ok: false }),
  );
  return made;
}

export interface DashboardLoads {
  stowed: EarlyCall<StowedWord[]>;
  recent: EarlyCall<RecentLookup[]>;
}

let loads: DashboardLoads | null = null;

/**
 * Asks for the vault as the page's script starts. The first render waits for
 * the text face, and the answers are usually in by then: the first frame
 * shows the vault instead of waiting a round trip after it.
 */
export function startDashboardLoads(): void {
  loads ??= { stowed: early(() => commands.listStowedWords(null)), recent: early(() => commands.listRecentLookups()) };
}

/** The calls made at the start, for the first view that takes them. */
export function takeDashboardLoads(): DashboardLoads | null {
  const taken = loads;
  loads = null;
  return taken;
}
