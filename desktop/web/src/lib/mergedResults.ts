// One ordered result list over both catalogues. Each provider is read 40 hits at a time; the
// streams are merged in the order of the chosen sort, and a project that is published on both
// catalogues is shown once, as a hit whose `alternate` is its twin. A pair is formed only when it
// is unambiguous: a shared release file first, then links between the projects.
import { errorText } from "../bridge/errors";
import {
  discoverPages,
  effectiveProviders,
  normaliseProviderSearch,
  ProviderErrors,
  searchKey,
  searchProvider,
  streamKey,
  translateCategories,
  type CatalogueHit,
  type DiscoverSearch,
  type Provider,
  type SearchPage,
  type SearchResult,
} from "./catalogue";
import { ExpiringCache } from "./expiringCache";
import { pairMatches, ProviderMatcher, type Match } from "./projectPairs";

const READ_SIZE = 40;

const failureText = (error: unknown) => errorText(error).replace(/^Error: /, "");

// Streams

interface ProviderStream {
  provider: Provider;
  hits: CatalogueHit[];
  cursor: number;
  nextPage: number;
  total: number;
  exhausted: boolean;
  error: string;
}

const dateValue = (text: string | undefined) => {
  const value = text ? Date.parse(text) : NaN;
  return Number.isNaN(value) ? 0 : value;
};

export class MergedResultStream {
  private readonly streams: ProviderStream[];
  private readonly taken: CatalogueHit[] = [];
  private merged: CatalogueHit[] = [];
  private readonly matches: Match[] = [];
  private paired = new Map<CatalogueHit, CatalogueHit>();
  private emitted = new Set<CatalogueHit>();
  private observed: CatalogueHit[] = [];
  private readonly pages = new Map<string, { page: SearchPage; size: number }>();
  private pending: Promise<unknown> = Promise.resolve();
  private readonly matcher: ProviderMatcher;

  constructor(private readonly search: DiscoverSearch) {
    this.streams = effectiveProviders(search).map((provider) => ({
      provider,
      hits: [],
      cursor: 0,
      nextPage: 1,
      total: 0,
      exhausted: false,
      error: "",
    }));
    this.matcher = new ProviderMatcher(search.type);
  }

  page(page: number, size: number): Promise<SearchPage> {
    const run = this.pending.then(() => this.fill(page, size));
    this.pending = run.catch(() => undefined);
    return run;
  }

  private async read(stream: ProviderStream): Promise<void> {
    try {
      const categories = await translateCategories(this.search, stream.provider);
      let answer: SearchResult;
      if (categories === undefined) answer = { hits: [], total_hits: 0, offset: 0 };
      else
        answer = await searchProvider(
          normaliseProviderSearch({
            ...this.search,
            provider: stream.provider,
            categories,
            page: stream.nextPage,
            limit: READ_SIZE,
          }),
        );
      stream.total = answer.total_hits;
      stream.hits = answer.hits.map((hit) => ({ ...hit, provider: stream.provider }));
      this.observed.push(...stream.hits);
      stream.cursor = 0;
      const cap = stream.provider === "curseforge" ? Math.floor(10000 / READ_SIZE) : 10000;
      stream.exhausted =
        answer.hits.length === 0 ||
        answer.offset + answer.hits.length >= answer.total_hits ||
        stream.nextPage >= cap;
      stream.nextPage += 1;
    } catch (error) {
      stream.error = failureText(error);
      stream.exhausted = true;
      stream.total = (stream.nextPage - 1) * READ_SIZE;
      stream.hits = [];
      stream.cursor = 0;
    }
  }

  private position(stream: ProviderStream): number {
    return (stream.nextPage - 2) * READ_SIZE + stream.cursor;
  }

  private better(a: ProviderStream, b: ProviderStream): number {
    const left = a.hits[a.cursor]!;
    const right = b.hits[b.cursor]!;
    switch (this.search.sort) {
      case "downloads":
        return right.downloads - left.downloads;
      case "follows":
        return right.follows - left.follows;
      case "updated":
        return dateValue(right.date_modified) - dateValue(left.date_modified);
      case "newest":
        return dateValue(right.date_created) - dateValue(left.date_created);
      default:
        return this.position(a) - this.position(b);
    }
  }

  private emit(hit: CatalogueHit): void {
    const twin = this.paired.get(hit);
    if (twin && this.emitted.has(twin)) return;
    this.emitted.add(hit);
    this.merged.push(twin ? { ...hit, alternate: twin } : hit);
  }

  private repair(found: readonly Match[]): boolean {
    if (found.length === 0) return false;
    this.matches.push(...found);
    const next = pairMatches(this.matches);
    const same =
      next.size === this.paired.size &&
      [...next].every(([hit, twin]) => this.paired.get(hit) === twin);
    if (same) return false;
    this.paired = next;
    this.emitted = new Set();
    this.merged = [];
    for (const hit of this.taken) this.emit(hit);
    return true;
  }

  private get total(): number {
    return this.streams.reduce((sum, stream) => sum + stream.total, 0) - this.paired.size / 2;
  }

  private async fill(page: number, size: number): Promise<SearchPage> {
    const needed = page * size;
    let repaired = false;
    while (this.merged.length < needed) {
      const reads = this.streams.filter(
        (stream) => stream.cursor >= stream.hits.length && !stream.exhausted,
      );
      await Promise.all(reads.map((stream) => this.read(stream)));
      const ready = this.streams.every((stream) => stream.nextPage > 1 && stream.total > 0);
      if (this.observed.length > 0 && ready) {
        const batch = this.observed;
        this.observed = [];
        if (this.repair(await this.matcher.add(batch))) repaired = true;
      }
      this.observed = [];
      const candidates = this.streams.filter((stream) => stream.cursor < stream.hits.length);
      if (candidates.length === 0) break;
      const best = candidates.reduce((held, stream) =>
        this.better(stream, held) < 0 ? stream : held,
      );
      const hit = best.hits[best.cursor]!;
      best.cursor += 1;
      this.taken.push(hit);
      this.emit(hit);
    }
    const providerErrors: SearchPage["providerErrors"] = {};
    for (const stream of this.streams)
      if (stream.error !== "") providerErrors[stream.provider] = stream.error;
    if (this.merged.length === 0 && this.streams.every((stream) => stream.error !== ""))
      throw new ProviderErrors(providerErrors);
    const total = this.total;
    if (repaired) {
      for (const { page: held, size: heldSize } of this.pages.values()) {
        held.hits = this.merged.slice(held.offset, held.offset + heldSize);
        held.total_hits = total;
      }
    }
    const offset = (page - 1) * size;
    const result: SearchPage = {
      hits: this.merged.slice(offset, offset + size),
      total_hits: total,
      offset,
      providerErrors,
    };
    this.pages.set(`${page}:${size}`, { page: result, size });
    return result;
  }
}

const streams = new ExpiringCache<string, MergedResultStream>(300_000, 12);

async function singleProviderPage(search: DiscoverSearch, provider: Provider): Promise<SearchPage> {
  const offset = (search.page - 1) * search.limit;
  try {
    const categories = await translateCategories(search, provider);
    if (categories === undefined) return { hits: [], total_hits: 0, offset, providerErrors: {} };
    const answer = await searchProvider(
      normaliseProviderSearch({ ...search, provider, categories }),
    );
    return {
      hits: answer.hits.map((hit) => ({ ...hit, provider })),
      total_hits: answer.total_hits,
      offset: answer.offset,
      providerErrors: {},
    };
  } catch (error) {
    throw new ProviderErrors({ [provider]: failureText(error) });
  }
}

/** The Discover page of a search, merged over both providers when both are effective. */
export function fetchDiscoverPage(search: DiscoverSearch): Promise<SearchPage> {
  return discoverPages.get(searchKey(search), async () => {
    const effective = effectiveProviders(search);
    if (effective.length === 0)
      return {
        hits: [],
        total_hits: 0,
        offset: (search.page - 1) * search.limit,
        providerErrors: {},
      };
    if (effective.length === 1) return singleProviderPage(search, effective[0]!);
    const key = streamKey(search);
    const stream = await streams.get(key, () => Promise.resolve(new MergedResultStream(search)));
    try {
      return await stream.page(search.page, search.limit);
    } finally {
      // The stream lives on for its lifetime after each request settles, unless a retry has
      // dropped it meanwhile.
      streams.renew(key, stream);
    }
  });
}

/** Forgets every Discover page and this search's merged stream, so the next read asks again. */
export function invalidateDiscoverResults(search: DiscoverSearch): void {
  discoverPages.clear();
  streams.delete(streamKey(search));
}
