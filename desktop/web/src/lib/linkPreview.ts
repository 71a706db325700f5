// External links: which ones show a preview, and what it says.

export interface LinkPreview {
  address: string;
  host: string;
  path: string;
  via?: string;
}

function externalUrl(address: string, pageOrigin: string): URL | undefined {
  try {
    const url = new URL(address);
    if (url.protocol !== "https:" || url.username || url.password || url.origin === pageOrigin)
      return undefined;
    return url;
  } catch {
    return undefined;
  }
}

const stripWww = (host: string) => host.replace(/^www\./, "");

export function linkPreviewOf(address: string, pageOrigin: string): LinkPreview | undefined {
  const url = externalUrl(address, pageOrigin);
  if (!url) return undefined;
  let target = url;
  let via: string | undefined;
  if (stripWww(url.hostname) === "curseforge.com" && url.pathname === "/linkout") {
    let remote = url.searchParams.get("remoteUrl") ?? "";
    if (/^https%3a/i.test(remote)) {
      try {
        remote = decodeURIComponent(remote);
      } catch {
        return undefined;
      }
    }
    const inner = externalUrl(remote, pageOrigin);
    if (!inner) return undefined;
    target = inner;
    via = stripWww(url.hostname);
  }
  const path = `${target.pathname === "/" ? "" : target.pathname}${target.search}${target.hash}`;
  return { address, host: target.host, path, ...(via ? { via } : {}) };
}
