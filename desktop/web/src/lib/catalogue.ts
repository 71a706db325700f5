// The catalogue's vocabulary and one provider's search: validated searches, result pages and
// category lists, each behind a small cache, and the first page of recent searches kept in local
// storage so that Discover shows results at once on the next start.
import * as commands from "../bridge/commands";
import type { CatalogueProject, Category, SearchResult } from "../bridge/records";
import { isNative } from "../bridge/wire";
import { hosts } from "./addresses";
import { ExpiringCache } from "./expiringCache";
import { acceptProviderIcon } from "./providerIcon";

export const KINDS = ["modpack", "mod", "resourcepack", "datapack", "shader"] as const;
export type Kind = (typeof KINDS)[number];
export const KIND_LABELS: Record<Kind, string> = {
  modpack: "Modpacks",
  mod: "Mods",
  resourcepack: "Resource Packs",
  datapack: "Data Packs",
  shader: "Shaders",
};
export const LOADER_FILTERS = ["fabric", "forge", "neoforge"] as const;
export const takesLoader = (kind: Kind) => kind === "mod" || kind === "modpack";

export const SORTS = ["relevance", "downloads", "follows", "newest", "updated"] as const;
export type Sort = (typeof SORTS)[number];
export const SORT_LABELS: Record<Sort, string> = {
  relevance: "Relevance",
  downloads: "Downloads",
  follows: "Followers",
  newest: "Newest",
  updated: "Recently updated",
};

export const PROVIDERS = ["modrinth", "curseforge"] as const;
export type Provider = (typeof PROVIDERS)[number];
export const PROVIDER_NAMES: Record<Provider, string> = {
  modrinth: "Modrinth",
  curseforge: "CurseForge",
};

export const NOT_CONFIGURED =
  "CurseForge access is not configured for this build yet. Use Modrinth for now.";

export type Project = CatalogueProject;

export interface CatalogueHit extends Project {
  provider: Provider;
  alternate?: CatalogueHit;
}

/** The hit itself, or both hits of a pair with the Modrinth one first. */
export function membersOf(hit: CatalogueHit): CatalogueHit[] {
  if (!hit.alternate) return [hit];
  return hit.provider === "modrinth" ? [hit, hit.alternate] : [hit.alternate, hit];
}

export type { Category, SearchResult };

export interface SearchPage {
  hits: CatalogueHit[];
  total_hits: number;
  offset: number;
  providerErrors: Partial<Record<Provider, string>>;
}

/** Raised when no provider of a search answered. */
export class ProviderErrors extends Error {
  constructor(readonly providerErrors: Partial<Record<Provider, string>>) {
    super(Object.values(providerErrors).join("\n"));
  }
}

export interface MergedCategory extends Category {
  title: string;
  sources: Partial<Record<Provider, string>>;
}

/** What every search asks, whichever catalogues answer it. */
interface SearchTerms {
  type: Kind;
  q: string;
  sort: Sort;
  game: string;
  loaders: string[];
  categories: string[];
  page: number;
  limit: number;
}

export interface ProviderSearch extends SearchTerms {
  provider: Provider;
}

export interface DiscoverSearch extends SearchTerms {
  providers: Provider[];
  excludedProviders: Provider[];
}

type Input = Record<string, unknown>;

const isKind = (value: unknown): value is Kind => KINDS.includes(value as Kind);
const isProvider = (value: unknown): value is Provider => PROVIDERS.includes(value as Provider);
const unique = <T>(list: readonly T[]) => [...new Set(list)];
const sorted = (list: readonly string[]) => [...list].sort();
const strings = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : [];

const GAME = /^[A-Za-z0-9_.-]+$/;
const CURSEFORGE_CATEGORY = /^(?:0|[1-9]\d*)$/;
const MODRINTH_CATEGORY = /^[a-z0-9+-]+$/;
const MERGED_CATEGORY = /^[a-z0-9-]+$/;

function pageSizes(provider: Provider): readonly number[] {
  return provider === "curseforge" ? [20, 40] : [20, 40, 60];
}

function normaliseLoaders(kind: Kind, input: Input): string[] {
  if (!takesLoader(kind)) return [];
  const given = Array.isArray(input.loaders) ? strings(input.loaders) : strings([input.loader]);
  return sorted(
    unique(given.filter((loader) => (LOADER_FILTERS as readonly string[]).includes(loader))),
  );
}

const safePage = (value: unknown) =>
  typeof value === "number" && Number.isSafeInteger(value) && value > 0 ? value : undefined;

/** The fields shared by both search records, normalised for one provider's rules. */
function commonFields(provider: Provider, input: Input) {
  const type = isKind(input.type) ? input.type : "modpack";
  const sort = SORTS.includes(input.sort as Sort) ? (input.sort as Sort) : "downloads";
  const limit = pageSizes(provider).includes(input.limit as number) ? (input.limit as number) : 20;
  return {
    type,
    q: typeof input.q === "string" ? input.q.slice(0, 200) : "",
    sort: provider === "curseforge" && sort === "follows" ? ("downloads" as const) : sort,
    game: typeof input.game === "string" && GAME.test(input.game) ? input.game : "",
    loaders: normaliseLoaders(type, input),
    limit,
  };
}

const pageCap = (provider: Provider, limit: number) =>
  provider === "curseforge" ? Math.floor(10000 / limit) : 10000;

export function normaliseProviderSearch(input: Input): ProviderSearch {
  const provider: Provider = input.provider === "curseforge" ? "curseforge" : "modrinth";
  const { type, q, sort, game, loaders, limit } = commonFields(provider, input);
  const form = provider === "curseforge" ? CURSEFORGE_CATEGORY : MODRINTH_CATEGORY;
  const categories = sorted(
    unique(strings(input.categories).filter((name) => form.test(name))).slice(
      0,
      provider === "curseforge" ? 10 : 20,
    ),
  );
  const page = Math.min(safePage(input.page) ?? 1, pageCap(provider, limit));
  return { provider, type, q, sort, game, loaders, categories, page, limit };
}

export function normaliseDiscoverSearch(input: Input): DiscoverSearch {
  const named = Array.isArray(input.providers)
    ? input.providers
    : isProvider(input.provider)
      ? [input.provider]
      : [];
  const providers = PROVIDERS.filter((provider) => named.includes(provider));
  const excluded = Array.isArray(input.excludedProviders) ? input.excludedProviders : [];
  const excludedProviders = PROVIDERS.filter(
    (provider) => excluded.includes(provider) && !providers.includes(provider),
  );
  const effective = effectiveOf(providers, excludedProviders);
  const rules: Provider = effective.includes("curseforge") ? "curseforge" : "modrinth";
  const { type, q, sort, game, loaders, limit } = commonFields(rules, input);
  const categories = sorted(
    unique(strings(input.categories).filter((name) => MERGED_CATEGORY.test(name))),
  ).slice(0, rules === "curseforge" ? 10 : 20);
  const onlyCurseForge = effective.length === 1 && effective[0] === "curseforge";
  const page = Math.min(
    safePage(input.page) ?? 1,
    onlyCurseForge ? pageCap("curseforge", limit) : 10000,
  );
  return { type, q, sort, game, loaders, categories, page, limit, providers, excludedProviders };
}

function effectiveOf(providers: readonly Provider[], excluded: readonly Provider[]): Provider[] {
  const base = providers.length > 0 ? providers : PROVIDERS;
  return base.filter((provider) => !excluded.includes(provider));
}

export const effectiveProviders = (search: DiscoverSearch) =>
  effectiveOf(search.providers, search.excludedProviders);

export const defaultDiscoverSearch = (
  kind: Kind,
  providers: readonly Provider[] = [],
  excludedProviders: readonly Provider[] = [],
) => normaliseDiscoverSearch({ type: kind, providers, excludedProviders });

export const searchKey = (search: DiscoverSearch) =>
  JSON.stringify({ ...search, providers: effectiveProviders(search) });

export const streamKey = (search: DiscoverSearch) => searchKey({ ...search, page: 1 });

// Labels and numbers

/** "neoforge" reads NeoForge, "64x-" reads 64x or lower, "kitchen-sink" reads Kitchen Sink. */
export function nameLabel(name: string): string {
  if (name === "neoforge") return "NeoForge";
  if (/^\d+x-$/.test(name)) return `${name.slice(0, -1)} or lower`;
  return name
    .split("-")
    .filter((part) => part !== "")
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join(" ");
}

export function categorySlug(category: Pick<Category, "title" | "name">): string {
  return (category.title || category.name)
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
}

const compact = new Intl.NumberFormat("en", { notation: "compact", maximumFractionDigits: 1 });
export const compactNumber = (value: number) => compact.format(value);
export const groupedNumber = (value: number) => value.toLocaleString();

/** A number of results in the words of their kind: "1 mod", "2,400 resource packs". */
export function resultCount(total: number, kind: Kind): string {
  const noun = KIND_LABELS[kind].toLowerCase();
  return `${groupedNumber(total)} ${total === 1 ? noun.replace(/s$/, "") : noun}`;
}

// Caches

const curseForgeAvailability = new ExpiringCache<string, boolean>(60_000);
const providerPages = new ExpiringCache<string, SearchResult>(300_000);
const providerCategories = new ExpiringCache<string, Category[]>(3_600_000);
const mergedCategoryCache = new ExpiringCache<string, { list: MergedCategory[]; partial: boolean }>(
  (value) => (value.partial ? 30_000 : 3_600_000),
);
const decodedImages = new ExpiringCache<string, true>(3_600_000, 256);

export function curseForgeAvailable(): Promise<boolean> {
  if (!isNative()) return Promise.resolve(false);
  return curseForgeAvailability.get("curseforge", () => commands.curseForgeAvailable());
}

// The public Modrinth API, for a plain browser.

export const MODRINTH_API = `${hosts.modrinth_api}/`;

export async function publicModrinth<T>(path: string): Promise<T> {
  const response = await fetch(MODRINTH_API + path, { signal: AbortSignal.timeout(20_000) });
  if (!response.ok) {
    throw new Error(
      response.status === 429
        ? "Modrinth is busy. Please try again shortly."
        : `Modrinth request failed (${response.status}).`,
    );
  }
  return (await response.json()) as T;
}

export function searchProvider(search: ProviderSearch): Promise<SearchResult> {
  return providerPages.get(JSON.stringify(search), async () => {
    if (search.provider === "curseforge" && !(await curseForgeAvailable()))
      throw new Error(NOT_CONFIGURED);
    const options = {
      game: search.game === "" ? null : search.game,
      loaders: search.loaders,
      categories: search.categories,
      index: search.sort,
      limit: search.limit,
    };
    const offset = (search.page - 1) * search.limit;
    if (isNative()) {
      return commands.providerSearch(search.provider, search.q, search.type, null, offset, options);
    }
    const facets: string[][] = [[`project_type:${search.type}`]];
    if (search.loaders.length > 0)
      facets.push(search.loaders.map((loader) => `categories:${loader}`));
    if (search.game !== "") facets.push([`versions:${search.game}`]);
    for (const category of search.categories) facets.push([`categories:${category}`]);
    const query = new URLSearchParams({
      query: search.q,
      facets: JSON.stringify(facets),
      index: search.sort,
      limit: String(search.limit),
      offset: String(offset),
    });
    return publicModrinth<SearchResult>(`search?${query.toString()}`);
  });
}

export function categoriesOf(provider: Provider, kind: Kind): Promise<Category[]> {
  return providerCategories.get(`${provider}:${kind}`, async () => {
    if (provider === "curseforge") {
      if (!(await curseForgeAvailable())) return [];
      return commands.curseForgeCategories(kind);
    }
    const all = isNative()
      ? await commands.modrinthCategories()
      : await publicModrinth<Category[]>("tag/category");
    if (kind === "datapack")
      return all
        .filter((category) => category.project_type === "mod")
        .map((category) => ({ ...category, project_type: "datapack" }));
    return all.filter((category) => category.project_type === kind);
  });
}

const mergedKey = (providers: readonly Provider[], kind: Kind) => JSON.stringify([providers, kind]);

export async function mergedCategories(
  providers: readonly Provider[],
  kind: Kind,
): Promise<MergedCategory[]> {
  const merged = await mergedCategoryCache.get(mergedKey(providers, kind), async () => {
    const answers = await Promise.allSettled(
      providers.map((provider) => categoriesOf(provider, kind)),
    );
    const failure = answers.find((answer) => answer.status === "rejected");
    if (failure && answers.every((answer) => answer.status === "rejected")) throw failure.reason;
    const bySlug = new Map<string, MergedCategory>();
    answers.forEach((answer, index) => {
      if (answer.status !== "fulfilled") return;
      const provider = providers[index]!;
      for (const category of answer.value) {
        if (category.project_type !== kind) continue;
        const slug = categorySlug(category);
        if (slug === "") continue;
        const held = bySlug.get(slug);
        if (held) {
          held.sources[provider] ??= category.name;
          continue;
        }
        bySlug.set(slug, {
          ...category,
          name: slug,
          title: category.title || nameLabel(category.name),
          sources: { [provider]: category.name },
        });
      }
    });
    return { list: [...bySlug.values()], partial: failure !== undefined };
  });
  return merged.list;
}

export const peekMergedCategories = (providers: readonly Provider[], kind: Kind) =>
  mergedCategoryCache.peek(mergedKey(providers, kind))?.list;

/** The provider's own names of a search's merged categories, or undefined when one is unknown. */
export async function translateCategories(
  search: DiscoverSearch,
  provider: Provider,
): Promise<string[] | undefined> {
  if (search.categories.length === 0) return [];
  const own = (await categoriesOf(provider, search.type)).filter(
    (category) => category.project_type === search.type,
  );
  const names: string[] = [];
  for (const wanted of search.categories) {
    const found = own.find(
      (category) => categorySlug(category) === wanted || category.name === wanted,
    );
    if (!found) return undefined;
    names.push(found.name);
  }
  return names;
}

/**
 * The merged names of a search's categories: a provider's own name (which a search may still
 * carry, as a CurseForge id) counts as the merged category built from it. Names that no
 * category knows stay as they are.
 */
export function mergedCategoryNames(
  names: readonly string[],
  categories: readonly MergedCategory[],
): string[] {
  const merged = names.map(
    (name) =>
      categories.find(
        (category) => category.name === name || Object.values(category.sources).includes(name),
      )?.name ?? name,
  );
  return [...new Set(merged)];
}

// The Discover page cache and the first pages kept in local storage.

export const discoverPages = new ExpiringCache<string, SearchPage>(300_000);

const STORAGE_PREFIX = "orvane-discover-v1:";
const STORED_LIMIT = 192 * 1024;
const STORED_LIFETIME = 86_400_000;

const storageSlot = (search: DiscoverSearch) =>
  `${STORAGE_PREFIX}${search.type}:${
    searchKey(search) === searchKey(defaultDiscoverSearch(search.type)) ? "default" : "filtered"
  }`;

function isHit(value: unknown): value is CatalogueHit {
  if (typeof value !== "object" || value === null) return false;
  const hit = value as Record<string, unknown>;
  const text = (key: string) => typeof hit[key] === "string";
  const list = (key: string) =>
    Array.isArray(hit[key]) && strings(hit[key]).length === (hit[key] as unknown[]).length;
  return (
    isProvider(hit.provider) &&
    [
      "project_id",
      "title",
      "author",
      "description",
      "date_modified",
      "client_side",
      "server_side",
    ].every(text) &&
    (hit.icon_url === null || typeof hit.icon_url === "string") &&
    Number.isFinite(hit.downloads) &&
    Number.isFinite(hit.follows) &&
    list("categories") &&
    list("display_categories") &&
    (hit.alternate === undefined || isHit(hit.alternate))
  );
}

function storedFirstPage(search: DiscoverSearch, now: number): SearchPage | undefined {
  try {
    const text = localStorage.getItem(storageSlot(search));
    if (text === null || text.length > STORED_LIMIT) return undefined;
    const stored = JSON.parse(text) as Record<string, unknown>;
    const age = now - (stored.savedAt as number);
    if (
      stored.query !== searchKey(search) ||
      typeof stored.savedAt !== "number" ||
      !Number.isFinite(stored.savedAt) ||
      age < 0 ||
      age >= STORED_LIFETIME ||
      !Array.isArray(stored.hits) ||
      stored.hits.length > search.limit ||
      !Number.isSafeInteger(stored.total) ||
      (stored.total as number) < stored.hits.length ||
      !stored.hits.every(isHit)
    )
      return undefined;
    return {
      hits: stored.hits as CatalogueHit[],
      total_hits: stored.total as number,
      offset: 0,
      providerErrors: {},
    };
  } catch {
    return undefined;
  }
}

export function cachedDiscoverPage(
  search: DiscoverSearch,
  now = Date.now(),
): SearchPage | undefined {
  return (
    discoverPages.peek(searchKey(search)) ??
    (search.page === 1 ? storedFirstPage(search, now) : undefined)
  );
}

export function storeFirstPage(search: DiscoverSearch, page: SearchPage, now = Date.now()): void {
  if (search.page !== 1) return;
  if (Object.values(page.providerErrors).some((message) => message !== NOT_CONFIGURED)) return;
  try {
    const text = JSON.stringify({
      savedAt: now,
      query: searchKey(search),
      hits: page.hits,
      total: page.total_hits,
    });
    if (text.length <= STORED_LIMIT) localStorage.setItem(storageSlot(search), text);
  } catch {
    // Full or disabled storage only costs the warm start.
  }
}

// Images

export function preloadImage(address: string): Promise<true> {
  return decodedImages.get(address, async () => {
    const image = new Image();
    image.referrerPolicy = "no-referrer";
    image.src = address;
    await image.decode();
    return true;
  });
}

export const imageReady = (address: string) => decodedImages.peek(address) === true;

/** Decodes the accepted icons of the first hits so that their rows show them at once. */
export function preloadIcons(hits: readonly CatalogueHit[]): void {
  for (const hit of hits.slice(0, 8)) {
    const icon = acceptProviderIcon(hit.icon_url);
    if (icon) preloadImage(icon).catch(() => undefined);
  }
}
