// Which hits of the two catalogues are one project: a shared release file is evidence, and so
// are links between the projects and a shared source repository. A pair is formed only when
// neither side could pair with another hit.
import * as commands from "../bridge/commands";
import type { ModrinthDetails } from "../bridge/records";
import type { CatalogueHit, Kind, Provider } from "./catalogue";
import { descriptionCrossLinks, projectReference, repositoryKey } from "./crossLinks";
import { ExpiringCache } from "./expiringCache";
import { Slots } from "./slots";

interface Evidence {
  links: string[];
  source?: string;
}

const evidenceCache = new ExpiringCache<string, Evidence>(3_600_000, 1600);
const fileHashes = new ExpiringCache<string, Set<string>>(3_600_000, 256);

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
