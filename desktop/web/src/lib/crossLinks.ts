// What links say about a catalogue project: the project page or source repository an address
// names, and the links to the other catalogue in a project's description.
import { KINDS, type CatalogueHit, type Kind, type Provider } from "./catalogue";
import { hosts } from "./addresses";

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
