// Quick Play list sizing and the page-wide caches of server cards.
import type { ServerStatus } from "../bridge/records";

export const DEFAULT_LIMIT = 4;
export const MAX_ENTRIES = 8;

export function storedLimit(text: string | null): number {
  const value = text === null ? NaN : Number(text);
  return Number.isInteger(value) && value >= 1 && value <= MAX_ENTRIES ? value : DEFAULT_LIMIT;
}

export interface ListCounts {
  maximum: number;
  minimum: number;
  shown: number;
  resizable: boolean;
}

export function listCounts(
  limit: number,
  columns: number,
  entries: number,
  filtering: boolean,
): ListCounts {
  const maximum = Math.min(MAX_ENTRIES, entries);
  const minimum = Math.min(columns, maximum);
  const shown = Math.min(columns * Math.ceil(limit / columns), maximum);
  return { maximum, minimum, shown, resizable: !filtering && maximum > minimum };
}

/** The limit after a key on the resize handle, or undefined for a key it does not handle. */
export function keyedLimit(key: string, counts: ListCounts, columns: number): number | undefined {
  const clamp = (value: number) => Math.max(counts.minimum, Math.min(counts.maximum, value));
  switch (key) {
    case "ArrowDown":
      return clamp(counts.shown + columns);
    case "ArrowUp":
      return clamp(counts.shown - columns);
    case "Home":
      return counts.minimum;
    case "End":
      return counts.maximum;
    default:
      return undefined;
  }
}

/** A map that forgets its oldest insertion beyond its capacity. */
export class BoundedMap<K, V> {
  private readonly map = new Map<K, V>();
  constructor(private readonly capacity: number) {}
  get(key: K) {
    return this.map.get(key);
  }
  has(key: K) {
    return this.map.has(key);
  }
  set(key: K, value: V) {
    if (!this.map.has(key) && this.map.size >= this.capacity) {
      const oldest = this.map.keys().next();
      if (!oldest.done) this.map.delete(oldest.value);
    }
    this.map.set(key, value);
  }
  delete(key: K) {
    this.map.delete(key);
  }
}

export const serverStatusCache = new BoundedMap<string, ServerStatus>(64);
export const loadedIcons = new BoundedMap<string, true>(64);

/** Stores a status unless a newer one is held for the id. */
export function storeServerStatus(
  cache: BoundedMap<string, ServerStatus>,
  id: string,
  status: ServerStatus,
) {
  const held = cache.get(id);
  if (held && held.checked_at > status.checked_at) return;
  cache.set(id, status);
}

export function unavailableStatus(held: ServerStatus | undefined, now: number): ServerStatus {
  return {
    available: false,
    players: null,
    maximum: null,
    icon: held?.icon ?? null,
    description: held?.description ?? null,
    checked_at: now,
  };
}
