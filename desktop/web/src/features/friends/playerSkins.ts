// Player skins for the heads of the friends list: one module-wide cache shared by every head,
// with lookups in flight shared by id. A found skin is kept 30 minutes once its picture has
// decoded; a miss or a failure is kept 2 minutes.
import type { SkinView } from "../../bridge/records";

const FOUND_MS = 30 * 60_000;
const MISSING_MS = 2 * 60_000;
const CAPACITY = 512;

export interface SkinCacheDeps {
  playerSkin: (id: string) => Promise<SkinView | null>;
  decode: (url: string) => Promise<unknown>;
  now?: () => number;
}

export interface CachedSkin {
  url: string | null;
  expires: number;
}

export class PlayerSkinCache {
  private readonly entries = new Map<string, CachedSkin>();
  private readonly inFlight = new Map<string, Promise<CachedSkin>>();
  private readonly now: () => number;

  constructor(private readonly deps: SkinCacheDeps) {
    this.now = deps.now ?? Date.now;
  }

  /** The cached entry when it has not expired. */
  fresh(id: string): CachedSkin | undefined {
    const entry = this.entries.get(id);
    return entry && entry.expires > this.now() ? entry : undefined;
  }

  lookup(id: string): Promise<CachedSkin> {
    const cached = this.fresh(id);
    if (cached) return Promise.resolve(cached);
    const running = this.inFlight.get(id);
    if (running) return running;
    const request = this.fetch(id).finally(() => this.inFlight.delete(id));
    this.inFlight.set(id, request);
    return request;
  }

  private async fetch(id: string): Promise<CachedSkin> {
    try {
      const skin = await this.deps.playerSkin(id);
      if (!skin) return this.write(id, null, MISSING_MS);
      await this.deps.decode(skin.url);
      return this.write(id, skin.url, FOUND_MS);
    } catch {
      return this.write(id, this.entries.get(id)?.url ?? null, MISSING_MS);
    }
  }

  private write(id: string, url: string | null, lifetime: number): CachedSkin {
    const entry = { url, expires: this.now() + lifetime };
    this.entries.delete(id);
    this.entries.set(id, entry);
    if (this.entries.size > CAPACITY) this.entries.delete(this.entries.keys().next().value!);
    return entry;
  }
}
