// A keyed cache of promised values with a lifetime and a capacity. Concurrent callers share one
// load; failures are never kept.

interface Entry<T> {
  promise: Promise<T>;
  value?: T;
  loaded: boolean;
  expires: number;
}

export class ExpiringCache<K, T> {
  private readonly entries = new Map<K, Entry<T>>();

  constructor(
    private readonly lifetime: number | ((value: T) => number) = 300_000,
    private readonly capacity = 40,
    private readonly now: () => number = Date.now,
  ) {}

  get(key: K, load: () => Promise<T>): Promise<T> {
    const held = this.entries.get(key);
    if (held && held.expires > this.now()) return held.promise;
    const entry: Entry<T> = {
      promise: undefined as unknown as Promise<T>,
      loaded: false,
      expires: Infinity,
    };
    entry.promise = load().then(
      (value) => {
        if (this.entries.get(key) === entry) {
          entry.value = value;
          entry.loaded = true;
          entry.expires = this.expiry(value);
          this.evict(key);
        }
        return value;
      },
      (error: unknown) => {
        if (this.entries.get(key) === entry) this.entries.delete(key);
        throw error;
      },
    );
    // A replaced key keeps its first place in the insertion order.
    this.entries.set(key, entry);
    return entry.promise;
  }

  peek(key: K): T | undefined {
    const held = this.entries.get(key);
    return held && held.loaded && held.expires > this.now() ? held.value : undefined;
  }

  /** Starts the lifetime of `key` again, as the most recent entry, while it still holds
   * `value`; a key deleted or loaded anew meanwhile keeps what it has. */
  renew(key: K, value: T): void {
    const held = this.entries.get(key);
    if (!held?.loaded || held.value !== value) return;
    this.entries.delete(key);
    held.expires = this.expiry(value);
    this.entries.set(key, held);
  }

  delete(key: K): void {
    this.entries.delete(key);
  }

  clear(): void {
    this.entries.clear();
  }

  private expiry(value: T): number {
    return (
      this.now() + (typeof this.lifetime === "function" ? this.lifetime(value) : this.lifetime)
    );
  }

  private evict(justLoaded: K): void {
    for (const [key, entry] of this.entries) {
      if (this.entries.size <= this.capacity) return;
      if (key === justLoaded || !entry.loaded) continue;
      this.entries.delete(key);
    }
  }
}
