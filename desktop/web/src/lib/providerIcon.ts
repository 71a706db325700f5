// Which addresses taken from catalogue data may be loaded or linked.

/** The Modrinth content host and the two CurseForge media hosts. */
export const PROVIDER_IMAGE_HOSTS: ReadonlySet<string> = new Set([
  "cdn.modrinth.com",
  "media.forgecdn.net",
  "mediafilez.forgecdn.net",
]);

function parseHttps(address: string): URL | undefined {
  try {
    const url = new URL(address);
    if (url.protocol !== "https:" || url.username !== "" || url.password !== "") return undefined;
    return url;
  } catch {
    return undefined;
  }
}

/** The normalised address of a provider icon, or undefined for any other address. */
export function acceptProviderIcon(address: string | null | undefined): string | undefined {
  if (!address) return undefined;
  const url = parseHttps(address);
  if (!url || !PROVIDER_IMAGE_HOSTS.has(url.hostname)) return undefined;
  if (url.port !== "" && url.port !== "443") return undefined;
  return url.href;
}

/** An absolute HTTPS address without user name or password. */
export function isSafeLink(address: string | null | undefined): boolean {
  return !!address && parseHttps(address) !== undefined;
}
