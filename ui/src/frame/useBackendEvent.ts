import { useEffect, useRef } from "react";
import { listen, type BackendEventName, type BackendEvents } from "../bridge";

/** Listens to one backend event while the calling component is mounted. */
export function useBackendEvent<K extends BackendEventName>(
  name: K,
  handler: (payload: BackendEvents[K]) => void,
): void {
  // The newest handler answers, so it always sees the component's current state.
  const latest = useRef(handler);
  latest.current = handler;

  useEffect(() => {
    let active = true;
    let release: (() => void) | null = null;
    listen(name, (payload) => {
      if (active) latest.current(payload);
    }).then(
      (unlisten) => {
        if (active) release = unlisten;
        else unlisten();
      },
      () => {},
    );
    return () => {
      active = false;
      release?.();
    };
  }, [name]);
}
