// Local storage for settings that only the interface needs; failures to read or write are
// ignored by the callers that may ignore them.

export interface KeyValueStorage {
  read(key: string): string | null;
  /** Throws when the write fails. */
  write(key: string, value: string): void;
}

export const localStore: KeyValueStorage = {
  read(key) {
    try {
      return window.localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  write(key, value) {
    window.localStorage.setItem(key, value);
  },
};

export function writeQuietly(storage: KeyValueStorage, key: string, value: string): void {
  try {
    storage.write(key, value);
  } catch {
    // A setting that cannot be stored lasts for this page only.
  }
}
