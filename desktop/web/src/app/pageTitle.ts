const TITLES: Record<string, string> = {
  "/": "Library",
  "/discover": "Discover",
  "/skin": "Wardrobe",
  "/screenshots": "Screenshots",
  "/appearance": "Appearance",
  "/settings": "Settings",
  "/activity": "Activity",
};

export function pageTitle(path: string): string {
  if (path.startsWith("/instances/"))
    return path.endsWith("/discover") ? "Browse content" : "Instance";
  return TITLES[path] ?? "Project Orvane";
}

/** Whether a rail link is active: "/" exactly (and on instance pages), the others as a prefix. */
export function railActive(linkPath: string, path: string): boolean {
  if (linkPath === "/") return path === "/" || path.startsWith("/instances/");
  return path === linkPath || path.startsWith(`${linkPath}/`);
}
