// Stand-ins for what the interface reaches outside itself: the native side, answering through
// the test's own function and sending no events, and storage held in memory.
import type { NativeBridge } from "../bridge/wire";
import { Launcher } from "../store/launcher";
import type { KeyValueStorage } from "../store/storage";

export function fakeNativeSide(invoke: NativeBridge["invoke"]): void {
  window.__ORVANE__ = { invoke, listen: () => () => undefined, receive: () => undefined };
}

export function memoryStorage(): KeyValueStorage {
  const held = new Map<string, string>();
  return {
    read: (key) => held.get(key) ?? null,
    write: (key, value) => void held.set(key, value),
  };
}

/** A launcher store over the native side, whose storage and toasts go nowhere; ids are "p1". */
export function nativeLauncher(): Launcher {
  return new Launcher({
    native: true,
    preview: false,
    storage: memoryStorage(),
    toast: () => undefined,
    newId: () => "p1",
  });
}
