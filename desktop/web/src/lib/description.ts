// Project descriptions and release notes arrive as untrusted Markdown or HTML. This turns one
// into safe HTML text: a fixed set of elements, attributes and styles; HTTPS links and pictures
// only; pictures fetched without a referrer and mostly through the image proxy; videos only as
// placeholders for the launcher's own player page.
import DOMPurify from "dompurify";
import { marked } from "marked";
import { hosts } from "./addresses";
import { acceptProviderIcon, PROVIDER_IMAGE_HOSTS } from "./providerIcon";

export type DescriptionProvider = "modrinth" | "curseforge";

const PROXY_HOSTS = new Set([hosts.image_proxy_host, hosts.image_proxy_alias_host]);
const PROXY_ROOT = `https://${hosts.image_proxy_host}/`;
const PROXY_KEPT_KEYS = ["w", "h", "fit", "we", "q", "page", "ro"];
const DIRECT_IMAGE_HOSTS = new Set([
  hosts.image_site_direct_host,
  hosts.badge_host,
  hosts.github_raw_host,
  hosts.github_user_images_host,
  ...PROVIDER_IMAGE_HOSTS,
]);
const VIDEO_HOSTS = new Set(hosts.video_hosts.flatMap((host) => [host, `www.${host}`]));
const PRIVATE_NAMES = ["localhost", "local", "internal", "lan", "home.arpa"];
const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;

const ALLOWED_TAGS = [
  ..."p br hr h1 h2 h3 h4 h5 h6 strong b em i u s del ul ol li a pre code blockquote img".split(
    " ",
  ),
  ..."table thead tbody tr td th details summary div span sup sub center kbd figure".split(" "),
  ..."figcaption caption iframe section article".split(" "),
];
const ALLOWED_ATTR = [
  ..."href src alt title align width height style start colspan rowspan".split(" "),
  "data-picture-fallback",
];

function parseAddress(address: string): URL | undefined {
  try {
    return new URL(address.startsWith("//") ? `https:${address}` : address);
  } catch {
    return undefined;
  }
}

const plainHttps = (url: URL) =>
  url.protocol === "https:" && url.username === "" && url.password === "" && url.port === "";

/** The player path and the watch address of a video embed address, or undefined. */
export function readVideoEmbed(address: string): { path: string; watch: string } | undefined {
  if (address === "") return undefined;
  const url = parseAddress(address);
  if (!url || !plainHttps(url) || !VIDEO_HOSTS.has(url.hostname)) return undefined;
  const match = /^\/embed\/([A-Za-z0-9_-]{11})\/?$/.exec(url.pathname);
  if (!match) return undefined;
  const id = match[1]!;
  const kept: [string, string][] = [];
  for (const key of ["start", "end"]) {
    const value = url.searchParams.get(key);
    if (value !== null && /^\d{1,8}$/.test(value)) kept.push([key, String(Number(value))]);
  }
  const query = kept.map(([key, value]) => `${key}=${value}`).join("&");
  const start = kept.find(([key]) => key === "start");
  return {
    path: query === "" ? id : `${id}?${query}`,
    watch: `${hosts.video_watch}?v=${id}${start ? `&t=${start[1]}` : ""}`,
  };
}

function isPrivateHost(host: string): boolean {
  const name = host.replace(/\.$/, "").toLowerCase();
  if (!name.includes(".") || name.startsWith("[")) return true;
  if (/^\d+$/.test(name.split(".").at(-1)!)) return true;
  return PRIVATE_NAMES.some((bad) => name === bad || name.endsWith(`.${bad}`));
}

/** The address to load a description picture from, or undefined when it may not be loaded. */
export function normaliseImageAddress(address: string, forceProxy = false): string | undefined {
  if (address === "") return undefined;
  let url = parseAddress(address);
  if (!url) return undefined;
  const kept = new URLSearchParams();
  const wasProxy = PROXY_HOSTS.has(url.hostname);
  if (wasProxy) {
    const inner = url.searchParams.get("url");
    if (inner === null) return undefined;
    for (const key of PROXY_KEPT_KEYS) {
      const value = url.searchParams.get(key);
      if (value !== null) kept.set(key, value);
    }
    const target = inner.replace(/^ssl:/, "https://");
    try {
      url = new URL(target.includes("://") ? target : `https://${target.replace(/^\/\//, "")}`);
    } catch {
      return undefined;
    }
    if (PROXY_HOSTS.has(url.hostname)) return undefined;
  }
  if (!plainHttps(url)) return undefined;
  if (hosts.modrinth_cdn_alias_hosts.includes(url.hostname) && url.pathname.startsWith("/data/"))
    url.hostname = hosts.modrinth_cdn_host;
  if (
    url.hostname === hosts.image_site_host &&
    /^\/[A-Za-z0-9]+(?:_d)?\.(?:png|jpe?g|gif|webp)$/i.test(url.pathname)
  )
    url.hostname = hosts.image_site_direct_host;
  url.hash = "";
  if (
    !wasProxy &&
    !forceProxy &&
    (DIRECT_IMAGE_HOSTS.has(url.hostname) || acceptProviderIcon(url.href) !== undefined)
  )
    return url.href;
  if (isPrivateHost(url.hostname)) return undefined;
  if (
    url.hostname === hosts.chat_old_host &&
    /^\/api\/guilds\/\d+\/widget\.png$/.test(url.pathname)
  )
    url.hostname = hosts.chat_host;
  kept.set("url", url.href);
  kept.set("output", "webp");
  kept.set("n", "-1");
  kept.set("maxage", "1d");
  return `${PROXY_ROOT}?${kept.toString()}`;
}

// Inline styles

const COLOUR = /^(?:#[0-9a-f]{3,8}|rgba?\([\d.,%\s]*\)|[a-z]+)$/i;
const SHARED_STYLES: Record<string, RegExp> = {
  "text-align": /^(?:left|center|right|justify)$/,
  "font-weight": /^(?:bold|500|600|700|800|900)$/,
  "font-style": /^italic$/,
  "text-decoration-line": /^(?:underline|line-through)$/,
  color: COLOUR,
};
const CURSEFORGE_STYLES: Record<string, RegExp> = {
  display: /^(?:inline|block|inline-block|table|flex|inline-flex)$/,
  float: /^(?:left|right|none)$/,
  "background-color": COLOUR,
  "margin-left": /^(?:auto|0|\d{1,2}px)$/,
  "margin-right": /^(?:auto|0|\d{1,2}px)$/,
  "padding-left": /^(?:0|\d{1,2}px)$/,
  width: /^(?:0|\d{1,4}(?:\.\d+)?(?:px|em|rem|%))$/,
  "flex-direction": /^(?:row|column)(?:-reverse)?$/,
  "flex-wrap": /^(?:wrap|nowrap|wrap-reverse)$/,
  flex: /^\d{1,2}(?: \d{1,2})?(?: (?:auto|0|\d{1,3}(?:px|%)))?$/,
  "align-items": /^(?:start|end|center|baseline|stretch|flex-start|flex-end)$/,
  gap: /^(?:0|\d{1,2}px)$/,
  "border-style": /^(?:solid|dotted|dashed|double)$/,
  "border-color": COLOUR,
  "border-width": /^\dpx$/,
  "border-radius": /^(?:0|\d{1,2}(?:px|%))$/,
};

function keepStyles(root: DocumentFragment, provider: DescriptionProvider): void {
  const allowed =
    provider === "curseforge" ? { ...SHARED_STYLES, ...CURSEFORGE_STYLES } : SHARED_STYLES;
  for (const element of root.querySelectorAll<HTMLElement>("[style]")) {
    const style = element.style;
    const kept: [string, string][] = [];
    for (const [property, pattern] of Object.entries(allowed)) {
      const value = style.getPropertyValue(property).trim();
      if (value !== "" && pattern.test(value)) kept.push([property, value]);
    }
    element.removeAttribute("style");
    for (const [property, value] of kept) element.style.setProperty(property, value);
  }
}

// Steps before the sanitiser (classes are dropped by it)

function rewriteClasses(root: DocumentFragment): void {
  for (const element of [...root.querySelectorAll<HTMLElement>("[class]")]) {
    const classes = element.classList;
    if (element.tagName === "DIV" && classes.contains("spoiler")) {
      const details = document.createElement("details");
      const summary = document.createElement("summary");
      summary.textContent =
        element.getAttribute("data-title")?.trim() || element.getAttribute("title") || "Spoiler";
      element.replaceWith(details);
      details.append(summary, element);
    }
    if (classes.contains("alignleft") || classes.contains("body-template-image-left"))
      element.style.float = "left";
    if (classes.contains("alignright") || classes.contains("body-template-image-right"))
      element.style.float = "right";
    if (classes.contains("center") || classes.contains("aligncenter")) {
      if (element.tagName === "IMG") {
        element.style.display = "block";
        element.style.marginLeft = "auto";
        element.style.marginRight = "auto";
      } else element.style.textAlign = "center";
    }
  }
}

function colourScheme(): "light" | "dark" {
  if (typeof window === "undefined") return "dark";
  return getComputedStyle(document.documentElement).colorScheme === "light" ? "light" : "dark";
}

function resolvePictures(root: DocumentFragment): void {
  const wanted = `(prefers-color-scheme:${colourScheme()})`;
  for (const picture of [...root.querySelectorAll("picture")]) {
    const image = [...picture.children].find((child) => child.tagName === "IMG");
    if (!image) {
      picture.remove();
      continue;
    }
    const source = [...picture.children].find((child) => {
      if (child.tagName !== "SOURCE") return false;
      const media = (child.getAttribute("media") ?? "").trim().toLowerCase().replace(/\s+/g, "");
      const set = /^(\S+)(?:\s+1x)?$/.exec((child.getAttribute("srcset") ?? "").trim());
      return media === wanted && !!set && normaliseImageAddress(set[1]!) !== undefined;
    });
    if (source) {
      const address = /^(\S+)/.exec((source.getAttribute("srcset") ?? "").trim())![1]!;
      const own = normaliseImageAddress(image.getAttribute("src") ?? "");
      if (own) image.setAttribute("data-picture-fallback", own);
      image.setAttribute("src", address);
    }
    picture.replaceWith(image);
  }
}

// Steps after the sanitiser

function placeVideos(root: DocumentFragment): void {
  for (const frame of [...root.querySelectorAll("iframe")]) {
    const embed = readVideoEmbed(frame.getAttribute("src") ?? "");
    if (!embed) {
      frame.remove();
      continue;
    }
    const placeholder = document.createElement("span");
    placeholder.className = "project-video";
    const width = Number(frame.getAttribute("width") ?? "");
    const height = Number(frame.getAttribute("height") ?? "");
    if (width >= 200 && width <= 4096 && height >= 150 && height <= 4096) {
      placeholder.style.width = `${width}px`;
      placeholder.style.aspectRatio = `${width} / ${height}`;
    }
    placeholder.dataset.video = embed.path;
    placeholder.title = frame.getAttribute("title") || "YouTube video";
    const watch = document.createElement("a");
    watch.href = embed.watch;
    watch.textContent = "Watch on YouTube";
    placeholder.append(watch);

    const link = frame.closest("a");
    if (!link) {
      frame.replaceWith(placeholder);
      continue;
    }
    const rest = document.createRange();
    rest.setStartAfter(frame);
    rest.setEndAfter(link.lastChild ?? frame);
    const copy = link.cloneNode(false) as HTMLAnchorElement;
    copy.append(rest.extractContents());
    frame.remove();
    link.after(placeholder);
    const hasContent = (element: Element) =>
      (element.textContent ?? "").trim() !== "" || !!element.querySelector("img, iframe");
    if (hasContent(copy)) placeholder.after(copy);
    if (!hasContent(link)) link.remove();
  }
}

const SIZE = /^([1-9]\d{0,3})(?:px)?$/i;

function keepSizes(root: DocumentFragment): void {
  for (const element of root.querySelectorAll("[width], [height]")) {
    for (const name of ["width", "height"]) {
      const value = element.getAttribute(name);
      if (value === null) continue;
      const match = element.tagName === "IMG" ? SIZE.exec(value.trim()) : null;
      if (match) element.setAttribute(name, match[1]!);
      else element.removeAttribute(name);
    }
  }
}

/** Natural sizes of description pictures seen in this page's life. */
export const imageSizes = new Map<string, { width: number; height: number }>();

export function rememberImageSize(address: string, width: number, height: number): void {
  imageSizes.delete(address);
  imageSizes.set(address, { width, height });
  while (imageSizes.size > 512) imageSizes.delete(imageSizes.keys().next().value!);
}

function prepareImage(image: HTMLImageElement, address: string): void {
  const givenWidth = Number(image.getAttribute("width") ?? 0);
  const givenHeight = Number(image.getAttribute("height") ?? 0);
  const explicit = givenWidth > 0 && givenHeight > 0;
  let width = givenWidth;
  let height = givenHeight;
  if (givenHeight > 0 && givenWidth === 0) image.style.height = `${givenHeight}px`;
  const known = imageSizes.get(address);
  if (known && !explicit) {
    const scale =
      givenWidth > 0 ? givenWidth / known.width : givenHeight > 0 ? givenHeight / known.height : 1;
    width = Math.max(1, Math.round(known.width * scale));
    height = Math.max(1, Math.round(known.height * scale));
    image.style.setProperty("--image-width", `${width}px`);
  }
  if (width > 0 && height > 0) {
    image.style.aspectRatio = explicit ? `${width} / ${height}` : `auto ${width} / ${height}`;
  } else {
    const block =
      image.parentElement?.closest("p, h1, h2, h3, h4, h5, h6, li, td, figure, center, div") ??
      image.parentElement;
    image.dataset.estimate =
      block && (block.textContent ?? "").trim() !== ""
        ? "inline"
        : block && block.querySelectorAll("img").length > 1
          ? "badge"
          : "figure";
  }
  image.classList.add("loading-crossfade-item");
  image.dataset.visible = "false";
  image.setAttribute("loading", "lazy");
  image.setAttribute("decoding", "async");
  image.setAttribute("referrerpolicy", "no-referrer");
  image.setAttribute("src", address);
}

function rewriteImages(root: DocumentFragment): void {
  for (const image of [...root.querySelectorAll("img")]) {
    const url = parseAddress(image.getAttribute("src") ?? "");
    const alt = image.getAttribute("alt") ?? "";
    let replacement: { text: string; href: string } | undefined;
    if (url && url.protocol === "https:") {
      const v = url.searchParams.get("v") ?? "";
      const album = /^\/(?:a|gallery)\/([A-Za-z0-9-]+)\/?$/.exec(url.pathname);
      if (
        hosts.video_hosts[0] === url.hostname.replace(/^www\./, "") &&
        url.pathname === "/watch" &&
        VIDEO_ID.test(v)
      )
        replacement = { text: alt || "Watch on YouTube", href: `${hosts.video_watch}?v=${v}` };
      else if (url.hostname === hosts.image_site_host && album)
        replacement = { text: alt || "View album on Imgur", href: url.href };
    }
    if (replacement) {
      if (image.closest("a")) image.replaceWith(replacement.text);
      else {
        const link = document.createElement("a");
        link.href = replacement.href;
        link.textContent = replacement.text;
        image.replaceWith(link);
      }
      continue;
    }
    const address = normaliseImageAddress(image.getAttribute("src") ?? "");
    if (address) prepareImage(image, address);
    else image.replaceWith(alt);
  }
}

function rewriteLinks(root: DocumentFragment, provider: DescriptionProvider): void {
  for (const link of [...root.querySelectorAll("a")]) {
    let href = link.getAttribute("href") ?? "";
    if (provider === "curseforge" && href.startsWith("/linkout?"))
      href = new URL(href, `https://${hosts.curseforge_website_host}`).href;
    let url: URL | undefined;
    try {
      url = new URL(href);
    } catch {
      url = undefined;
    }
    if (!url || url.protocol !== "https:" || url.username !== "" || url.password !== "") {
      link.replaceWith(...link.childNodes);
      continue;
    }
    link.setAttribute("href", url.href);
    link.setAttribute("target", "_blank");
    link.setAttribute("rel", "noopener noreferrer");
  }
}

function wrapAccordions(root: DocumentFragment): void {
  for (const details of root.querySelectorAll("details")) {
    const summary = [...details.children].find((child) => child.tagName === "SUMMARY");
    if (!summary) continue;
    const panel = document.createElement("div");
    panel.className = "description-accordion-panel";
    const middle = document.createElement("div");
    const inner = document.createElement("div");
    for (const node of [...details.childNodes]) if (node !== summary) inner.append(node);
    middle.append(inner);
    panel.append(middle);
    details.append(panel);
  }
}

/** Safe HTML text for a description or release notes. */
export function renderProjectDescription(body: string, provider: DescriptionProvider): string {
  const html =
    provider === "modrinth"
      ? (marked.parse(body, { gfm: true, breaks: false, async: false }) as string)
      : body;
  const template = document.createElement("template");
  template.innerHTML = html;
  if (provider === "curseforge") rewriteClasses(template.content);
  for (const element of template.content.querySelectorAll("[data-picture-fallback]"))
    element.removeAttribute("data-picture-fallback");
  resolvePictures(template.content);
  const fragment =
    DOMPurify.sanitize(template.innerHTML, {
      ALLOWED_TAGS,
      ALLOWED_ATTR,
      ALLOW_DATA_ATTR: false,
      ALLOW_ARIA_ATTR: false,
      RETURN_DOM_FRAGMENT: true,
    }) ?? document.createDocumentFragment();
  keepStyles(fragment, provider);
  placeVideos(fragment);
  keepSizes(fragment);
  rewriteImages(fragment);
  rewriteLinks(fragment, provider);
  wrapAccordions(fragment);
  const holder = document.createElement("div");
  holder.append(fragment);
  return holder.innerHTML;
}
