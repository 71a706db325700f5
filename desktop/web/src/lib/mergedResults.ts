// One ordered result list over both catalogues. Each provider is read 40 hits at a time; the
// streams are merged in the order of the chosen sort, and a project that is published on both
// catalogues is shown once, as a hit whose `alternate` is its twin. A pair is formed only when it
// is unambiguous: a shared release file first, then links between the projects.
import { errorText } from "../bridge/errors";
import type { ModrinthDetails } from "../bridge/records";
import * as commands from "../bridge/commands";
import {
  discoverPages,
  effectiveProviders,
  KINDS,
  normaliseProviderSearch,
  PROVIDERS,
  ProviderErrors,
  searchKey,
  searchProvider,
  streamKey,
  translateCategories,
  type CatalogueHit,
  type DiscoverSearch,
  type Kind,
  type Provider,
  type SearchPage,
  type SearchResult,
} from "./catalogue";
import { hosts } from "./addresses";
import { ExpiringCache } from "./expiringCache";

const READ_SIZE = 40;

export const failureText = (error: unknown) => errorText(error).replace(/^Error: /, "");

// Addresses

const MODRINTH_SITE = new URL(hosts.modrinth_website).hostname;
const CURSEFORGE_SITE = hosts.curseforge_website_host.replace(/^www\./, "");
const CURSEFORGE_SECTIONS: Record<Kind, string> = {
  mod: "mc-mods",
  modpack: "modpacks",
  datapack: "data-packs",
  shader: "shaders",
  resourcepack: "texture-packs",
};
const FLAT_CODE_HOSTS = new Set(hosts.two_level_code_hosts);
const CASE_INSENSITIVE_CODE_HOST = hosts.github_host;
const NESTED_CODE_HOST = hosts.gitlab_host;

/** An http(s) address without credentials or an unusual port. */
function plainWebAddress(address: string): URL | undefined {
  try {
    const url = new URL(address);
    if (url.protocol !== "http:" && url.protocol !== "https:") return undefined;
    if (url.username !== "" || url.password !== "" || url.port !== "") return undefined;
    return url;
  } catch {
    return undefined;
  }
}

const bareHost = (url: URL) => url.hostname.replace(/^www\./, "");
const pathSegments = (url: URL) => url.pathname.replace(/\/$/, "").split("/").slice(1);

/** The project an address points to on a provider's website, or undefined. */
export function projectReference(
  address: string,
  provider: Provider,
  kind?: Kind,
): string | undefined {
  const url = plainWebAddress(address);
  if (!url) return undefined;
  const segments = pathSegments(url);
  if (provider === "modrinth") {
    if (bareHost(url) !== MODRINTH_SITE || segments.length !== 2 || segments[1] === "")
      return undefined;
    const [section = "", reference = ""] = segments;
    const kinds: readonly string[] = kind ? [kind] : KINDS;
    const fits =
      kinds.includes(section) ||
      section === "project" ||
      (kind === "datapack" && section === "mod");
    return fits ? reference : undefined;
  }
  if (bareHost(url) !== CURSEFORGE_SITE) return undefined;
  const [first = "", second = "", third = ""] = segments;
  if (segments.length === 3 && first === "minecraft" && third !== "") {
    const sections = kind ? [CURSEFORGE_SECTIONS[kind]] : Object.values(CURSEFORGE_SECTIONS);
    return sections.includes(second) ? third.toLowerCase() : undefined;
  }
  if (segments.length === 2 && first === "projects" && /^\d+$/.test(second)) return second;
  return undefined;
}

const REPO_PART = /^[A-Za-z0-9_.-]+$/;
const GROUP_PART = /^[A-Za-z0-9_.][A-Za-z0-9_.-]*$/;

/** One key per source repository, whatever form of its address a project gives. */
export function repositoryKey(address: string | null | undefined): string | undefined {
  const url = address ? plainWebAddress(address) : undefined;
  if (!url) return undefined;
  const path = url.pathname.replace(/\/$/, "").replace(/\.git$/i, "");
  const segments = path.split("/").slice(1);
  const host = url.hostname;
  if (FLAT_CODE_HOSTS.has(host)) {
    if (segments.length !== 2 || !segments.every((part) => REPO_PART.test(part))) return undefined;
    return host + (host === CASE_INSENSITIVE_CODE_HOST ? path.toLowerCase() : path);
  }
  if (host === NESTED_CODE_HOST) {
    if (segments.length < 2 || !segments.every((part) => GROUP_PART.test(part))) return undefined;
    return host + path;
  }
  return undefined;
}

// Links in descriptions

const LEAD_IN = "(?:(?:download|available|get|get it|view)(?: (?:on|from|at))? )?";
const TAIL = "(?: (?:page|download|release))?";
const labelPattern = (word: string) => new RegExp(`^${LEAD_IN}${word}${TAIL}$`, "i");

/** The links of a text whose label names the provider (Download on Modrinth, CurseForge page…). */
export function providerLabelledLinks(text: string, word: "modrinth" | "curseforge"): string[] {
  const pattern = labelPattern(word);
  const anchors: string[] = [];
  for (const match of text.matchAll(
    /<a\b[^>]*?\bhref\s*=\s*(["'])(.*?)\1[^>]*>([\s\S]*?)<\/a>/gi,
  )) {
    const label = (match[3] ?? "")
      .replace(/<img\b[^>]*?\balt\s*=\s*(["'])(.*?)\1[^>]*>/gi, "$2")
      .replace(/<[^>]*>/g, "")
      .trim();
    if (pattern.test(label)) anchors.push(match[2] ?? "");
  }
  const markdown: string[] = [];
  const link = /\[((?:!\[[^\]\n]*\]\([^)\n]*\))|[^[\]\n]*)\]\(<?(https?:\/\/[^)\s>]+)>?\)/gi;
  for (const match of text.matchAll(link)) {
    const label = match[1] ?? "";
    const image = /^!\[([^\]\n]*)\]\(([^)\n]*)\)$/.exec(label);
    const taken = image
      ? pattern.test((image[1] ?? "").trim()) || (image[2] ?? "").toLowerCase().includes(word)
      : pattern.test(label.trim());
    if (taken && match[2]) markdown.push(match[2]);
  }
  return [...anchors, ...markdown];
}

const BLOCK_BREAK = /<\/?(?:p|div|li|tr|br)\b[^>]*>|\n[ \t]*\n/gi;

/** The links to the other provider that a description gives for this very project. */
export function descriptionCrossLinks(text: string, hit: CatalogueHit): string[] {
  const other: Provider = hit.provider === "modrinth" ? "curseforge" : "modrinth";
  const ownIds = [hit.slug, hit.project_id.replace(/^cf:/, "")].filter((id) => id !== "");
  const found: string[] = [];
  for (const block of text.split(BLOCK_BREAK)) {
    const links = providerLabelledLinks(block, other);
    if (links.length === 0) continue;
    const aboutAnother = providerLabelledLinks(block, hit.provider).some((address) => {
      const reference = projectReference(address, hit.provider);
      return reference !== undefined && !ownIds.includes(reference);
    });
    if (!aboutAnother) found.push(...links);
  }
  return found;
}

// Evidence

interface Evidence {
  links: string[];
  source?: string;
}

const evidenceCache = new ExpiringCache<string, Evidence>(3_600_000, 1600);
const fileHashes = new ExpiringCache<string, Set<string>>(3_600_000, 256);

/** At most `limit` tasks at once; the others wait in order of arrival. */
export class Slots {
  private running = 0;
  private readonly waiting: (() => void)[] = [];
  constructor(private readonly limit: number) {}

  async run<T>(task: () => Promise<T>): Promise<T> {
    if (this.running >= this.limit)
      await new Promise<void>((resolve) => this.waiting.push(resolve));
    else this.running += 1;
    try {
      return await task();
    } finally {
      const next = this.waiting.shift();
      if (next) next();
      else this.running -= 1;
    }
  }
}

const descriptionSlots = new Slots(6);

function loadEvidence(batch: readonly CatalogueHit[]): Promise<(Evidence | undefined)[]> {
  let details: Promise<ModrinthDetails[]> | undefined;
  const wanted = batch
    .filter(
      (hit) => hit.provider === "modrinth" && evidenceCache.peek(hit.project_id) === undefined,
    )
    .map((hit) => hit.project_id);
  return Promise.all(
    batch.map((hit) =>
      evidenceCache
        .get(hit.project_id, async () => {
          if (hit.provider === "curseforge") {
            const text = await descriptionSlots.run(() =>
              commands.curseForgeProjectDescription(hit.project_id),
            );
            return { links: descriptionCrossLinks(text, hit) };
          }
          details ??= commands.modrinthDiscoveryDetails(
            wanted.includes(hit.project_id) ? wanted : [hit.project_id],
          );
          const found = (await details).find((entry) => entry.id === hit.project_id);
          if (!found) return { links: [] };
          const links = [found.source_url, found.wiki_url, found.issues_url].filter(
            (link): link is string => !!link,
          );
          links.push(...descriptionCrossLinks(found.body ?? "", hit));
          return { links, ...(found.source_url ? { source: found.source_url } : {}) };
        })
        .catch(() => undefined),
    ),
  );
}

function primaryHashes(hit: CatalogueHit): Promise<Set<string>> {
  return fileHashes.get(hit.project_id, async () => {
    const versions = await commands.providerVersions(hit.provider, hit.project_id, null);
    const hashes = new Set<string>();
    for (const version of versions) {
      if (version.project_id !== hit.project_id) continue;
      const files = version.files ?? [];
      const file = files.find((entry) => entry.primary) ?? files[0];
      const sha1 = file?.hashes?.sha1?.toLowerCase();
      if (sha1 && /^[0-9a-f]{40}$/.test(sha1)) hashes.add(sha1);
    }
    return hashes;
  });
}

async function sharesRelease(a: CatalogueHit, b: CatalogueHit): Promise<boolean> {
  const [modrinth, curseforge] = a.provider === "modrinth" ? [a, b] : [b, a];
  const own = await primaryHashes(modrinth);
  if (own.size === 0) return false;
  if ((curseforge.latest_hashes ?? []).some((hash) => own.has(hash.toLowerCase()))) return true;
  const theirs = await primaryHashes(curseforge);
  return [...theirs].some((hash) => own.has(hash));
}

// Matching

type Evidenced = "file" | "link";
export interface Match {
  left: CatalogueHit;
  right: CatalogueHit;
  evidence: Evidenced;
}

class Multimap {
  private readonly map = new Map<string, CatalogueHit[]>();
  add(key: string, hit: CatalogueHit) {
    const list = this.map.get(key) ?? [];
    if (!list.includes(hit)) list.push(hit);
    this.map.set(key, list);
  }
  get(key: string): readonly CatalogueHit[] {
    return this.map.get(key) ?? [];
  }
}

const normalisedWords = (text: string) => text.trim().replace(/\s+/g, " ").toLowerCase();

export class ProviderMatcher {
  private readonly byIdentity = new Multimap();
  private readonly byLink = new Multimap();
  private readonly byCandidate = new Multimap();

  constructor(private readonly kind: Kind) {}

  async add(batch: readonly CatalogueHit[]): Promise<Match[]> {
    const evidence = await loadEvidence(batch);
    const tests: Promise<Match | undefined>[] = [];
    batch.forEach((hit, index) => {
      const other: Provider = hit.provider === "modrinth" ? "curseforge" : "modrinth";
      const known = evidence[index];
      const identityKeys = [hit.project_id.replace(/^cf:/, ""), hit.slug]
        .filter((part) => part !== "")
        .map((part) => `${hit.provider}:${part}`);
      const linkKeys = [...(hit.project_links ?? []), ...(known?.links ?? [])]
        .map((address) => projectReference(address, other, this.kind))
        .filter((reference): reference is string => reference !== undefined)
        .map((reference) => `${other}:${reference}`);
      const linked = new Set<CatalogueHit>();
      for (const key of identityKeys) for (const found of this.byLink.get(key)) linked.add(found);
      for (const key of linkKeys) for (const found of this.byIdentity.get(key)) linked.add(found);
      for (const key of identityKeys) this.byIdentity.add(key, hit);
      for (const key of linkKeys) this.byLink.add(key, hit);

      const candidateKeys: string[] = [];
      const repo = repositoryKey(known?.source) ?? repositoryKey(hit.source_url);
      if (repo) candidateKeys.push(`repo:${repo}`);
      const title = normalisedWords(hit.title);
      const author = normalisedWords(hit.author);
      if (title !== "" && author !== "") candidateKeys.push(JSON.stringify([title, author]));
      const alike = new Set<CatalogueHit>();
      for (const key of candidateKeys)
        for (const found of this.byCandidate.get(`${other}:${key}`)) alike.add(found);
      for (const key of candidateKeys) this.byCandidate.add(`${hit.provider}:${key}`, hit);

      for (const found of linked)
        if (!alike.has(found))
          tests.push(Promise.resolve({ left: found, right: hit, evidence: "link" }));
      for (const found of alike) {
        tests.push(
          sharesRelease(found, hit)
            .catch(() => false)
            .then((shared): Match | undefined =>
              shared
                ? { left: found, right: hit, evidence: "file" }
                : linked.has(found)
                  ? { left: found, right: hit, evidence: "link" }
                  : undefined,
            ),
        );
      }
    });
    return (await Promise.all(tests)).filter((match): match is Match => match !== undefined);
  }
}

/** Pairs only hits that have exactly one candidate at the strongest evidence they have. */
export function pairMatches(matches: readonly Match[]): Map<CatalogueHit, CatalogueHit> {
  const paired = new Map<CatalogueHit, CatalogueHit>();
  const used = new Set<CatalogueHit>();
  for (const level of ["file", "link"] as const) {
    const open = matches.filter(
      (match) => match.evidence === level && !used.has(match.left) && !used.has(match.right),
    );
    const count = new Map<CatalogueHit, number>();
    for (const match of open)
      for (const hit of [match.left, match.right]) count.set(hit, (count.get(hit) ?? 0) + 1);
    for (const match of open) {
      used.add(match.left);
      used.add(match.right);
      if (count.get(match.left) === 1 && count.get(match.right) === 1) {
        paired.set(match.left, match.right);
        paired.set(match.right, match.left);
      }
    }
  }
  return paired;
}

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
      // The stream lives on for its lifetime after each request settles.
      streams.delete(key);
      void streams.get(key, () => Promise.resolve(stream));
    }
  });
}

/** Forgets every Discover page and this search's merged stream, so the next read asks again. */
export function invalidateDiscoverResults(search: DiscoverSearch): void {
  discoverPages.clear();
  streams.delete(streamKey(search));
}

export { PROVIDERS };
