// Loaders of one catalogue project's page: its details, creators, links, description, versions
// and release notes, each behind a cache so that concurrent views share one request.
import * as commands from "../../bridge/commands";
import type {
  CurseForgeMetadata,
  FileStatistics,
  GalleryImage,
  ModrinthDetails,
  TeamMember,
  VersionRecord,
} from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { CURSEFORGE_WEBSITE, hosts, MODRINTH_WEBSITE } from "../../lib/addresses";
import { publicModrinth, type CatalogueHit, type Provider } from "../../lib/catalogue";
import { ExpiringCache } from "../../lib/expiringCache";
import { acceptProviderIcon, isSafeLink } from "../../lib/providerIcon";

export interface ProjectDescription {
  body: string;
  gallery: GalleryImage[];
}
export interface ProjectLink {
  icon: string;
  name: string;
  url: string;
  donation: boolean;
}
export interface ProjectCreator {
  name: string;
  role?: string | undefined;
  avatarUrl?: string | null | undefined;
  url?: string | undefined;
}
export const NO_LONGER_AVAILABLE = "This project is no longer available.";

const metadata = new ExpiringCache<string, CurseForgeMetadata>(300_000, 24);
const details = new ExpiringCache<string, ModrinthDetails>(300_000, 24);
const creators = new ExpiringCache<string, ProjectCreator[]>(300_000, 32);
export const descriptions = new ExpiringCache<string, ProjectDescription>(300_000, 24);
export const projectVersions = new ExpiringCache<string, VersionRecord[]>(300_000, 16);
export const releaseNotes = new ExpiringCache<string, { body: string; comparison: string }>(
  300_000,
  64,
);
export const statisticsPages = new ExpiringCache<string, FileStatistics[]>(300_000, 64);
export const downloadCounts = new ExpiringCache<string, Map<string, number>>(300_000, 64);

/** A safe link address in its normalised form, or undefined. */
export function safeLink(address: string | null | undefined): string | undefined {
  if (!isSafeLink(address)) return undefined;
  return new URL(address!).href;
}

const loadMetadata = (id: string) => metadata.get(id, () => commands.curseForgeProjectMetadata(id));

function loadDetails(id: string): Promise<ModrinthDetails> {
  return details.get(id, async () => {
    if (!isNative()) return publicModrinth<ModrinthDetails>(`project/${encodeURIComponent(id)}`);
    const found = await commands.modrinthDiscoveryDetails([id]);
    if (found.length === 0) throw new Error(NO_LONGER_AVAILABLE);
    return found[0]!;
  });
}

export function loadCreators(member: CatalogueHit): Promise<ProjectCreator[]> {
  return creators.get(`${member.provider}:${member.project_id}`, async () => {
    if (member.provider === "curseforge")
      return ((await loadMetadata(member.project_id)).authors ?? []).map((author) => ({
        name: author.name,
        avatarUrl: author.avatarUrl,
        url: author.url ?? undefined,
      }));
    const members = isNative()
      ? await commands.modrinthProjectMembers(member.project_id)
      : await publicModrinth<TeamMember[]>(
          `project/${encodeURIComponent(member.project_id)}/members`,
        );
    return members.map((entry) => ({
      name: entry.user.username,
      role: entry.role ?? undefined,
      avatarUrl: entry.user.avatar_url,
      url: `${MODRINTH_WEBSITE}/user/${encodeURIComponent(entry.user.username)}`,
    }));
  });
}

const hostIs = (url: string, host: string) => {
  const name = new URL(url).hostname.toLowerCase();
  return name === host || name.endsWith(`.${host}`);
};

export async function loadLinks(member: CatalogueHit): Promise<ProjectLink[]> {
  const links: ProjectLink[] = [];
  const add = (
    icon: string,
    name: string,
    address: string | null | undefined,
    donation = false,
  ) => {
    const url = safeLink(address);
    if (url) links.push({ icon, name, url, donation });
  };
  if (member.provider === "curseforge") {
    const own = (await loadMetadata(member.project_id)).links ?? {};
    add("code", "Source code", own.sourceUrl);
    add("issue", "Report an issue", own.issuesUrl);
    add("book", "Wiki", own.wikiUrl);
    const website = safeLink(own.websiteUrl);
    if (
      website &&
      new URL(website).hostname.toLowerCase().replace(/^www\./, "") !==
        hosts.curseforge_website_host.replace(/^www\./, "")
    )
      add("globe", "Website", website);
    return links;
  }
  const found = await loadDetails(member.project_id);
  add("code", "Source code", found.source_url);
  add("issue", "Report an issue", found.issues_url);
  add("book", "Wiki", found.wiki_url);
  add("discord", "Discord", found.discord_url);
  for (const entry of found.donation_urls ?? []) {
    const url = safeLink(entry.url);
    if (!url) continue;
    const platform = (entry.platform ?? "").toLowerCase();
    const patreon = platform === "patreon" || hostIs(url, hosts.patreon_host);
    const kofi = !patreon && (/^ko[- ]?fi$/.test(platform) || hostIs(url, hosts.kofi_host));
    const label = patreon ? "Patreon" : kofi ? "Ko-fi" : (entry.platform ?? "");
    add(
      patreon ? "patreon" : kofi ? "kofi" : "heart",
      label === "Other" ? "Donate" : `Donate via ${label}`,
      url,
      true,
    );
  }
  if (found.license?.id) add("license", `License · ${found.license.id}`, found.license.url);
  return links;
}

export function loadDescription(member: CatalogueHit): Promise<ProjectDescription> {
  return descriptions.get(`${member.provider}:${member.project_id}`, async () => {
    let body: string;
    let gallery: GalleryImage[];
    if (member.provider === "curseforge") {
      const [text, meta] = await Promise.all([
        commands.curseForgeProjectDescription(member.project_id),
        loadMetadata(member.project_id),
      ]);
      body = text;
      gallery = meta.screenshots ?? [];
    } else {
      const found = await loadDetails(member.project_id);
      body = found.body ?? "";
      gallery = found.gallery ?? [];
    }
    const kept = gallery.filter((image) => acceptProviderIcon(image.url) !== undefined);
    return {
      body,
      gallery: [
        ...kept.filter((image) => image.featured),
        ...kept.filter((image) => !image.featured),
      ],
    };
  });
}

export const peekDescription = (member: CatalogueHit) =>
  descriptions.peek(`${member.provider}:${member.project_id}`);

export function providerPage(member: CatalogueHit): string {
  if (member.provider === "modrinth")
    return `${MODRINTH_WEBSITE}/project/${encodeURIComponent(member.project_id)}`;
  const own = (member.project_links ?? []).map(safeLink).find((url) => {
    if (!url) return false;
    const parsed = new URL(url);
    return (
      parsed.hostname.replace(/^www\./, "") ===
        hosts.curseforge_website_host.replace(/^www\./, "") &&
      parsed.pathname.startsWith("/minecraft/")
    );
  });
  return (
    own ??
    `${CURSEFORGE_WEBSITE}/projects/${encodeURIComponent(member.project_id.replace(/^cf:/, ""))}`
  );
}

export function loadProjectVersions(provider: Provider, project: string): Promise<VersionRecord[]> {
  return projectVersions.get(project, async () => {
    if (isNative()) return commands.providerVersions(provider, project, null);
    if (provider === "curseforge")
      throw new Error("Open the desktop app to browse CurseForge versions.");
    const list = await publicModrinth<VersionRecord[]>(
      `project/${encodeURIComponent(project)}/version?include_changelog=false`,
    );
    return [...list].sort((a, b) =>
      (b.date_published ?? "") > (a.date_published ?? "")
        ? 1
        : (b.date_published ?? "") < (a.date_published ?? "")
          ? -1
          : 0,
    );
  });
}

export function loadReleaseNotes(provider: Provider, project: string, version: string) {
  const key = `${project}/${version}`;
  return {
    cached: releaseNotes.peek(key),
    load: () =>
      releaseNotes.get(key, async () => {
        let body: string;
        if (isNative()) body = await commands.projectVersionChangelog(project, version);
        else if (provider === "curseforge")
          throw new Error("Open the desktop app to browse CurseForge changelogs.");
        else
          body =
            (
              await publicModrinth<{ changelog?: string | null }>(
                `version/${encodeURIComponent(version)}`,
              )
            ).changelog ?? "";
        return { body, comparison: body.replace(/\r\n?/g, "\n").trim() };
      }),
  };
}
