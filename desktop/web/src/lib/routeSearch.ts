// What each route keeps of its search parameters.

const TABS = ["overview", "mods", "settings", "logs"] as const;
const CONTENT = ["mod", "resourcepack", "datapack", "shader"] as const;
export type InstanceTab = (typeof TABS)[number];
export type ContentTab = (typeof CONTENT)[number];

const nonEmpty = (value: unknown) =>
  typeof value === "string" && value !== "" ? value : undefined;
const oneOf = <T extends string>(list: readonly T[], value: unknown) =>
  list.find((entry) => entry === String(value));

export const homeSearch = (search: Record<string, unknown>) => {
  const q = nonEmpty(search.q);
  return q === undefined ? {} : { q };
};

export const screenshotsSearch = (search: Record<string, unknown>) => {
  const shot = nonEmpty(search.shot);
  return shot === undefined ? {} : { shot };
};

export function instanceSearch(search: Record<string, unknown>): {
  tab?: InstanceTab;
  content?: ContentTab;
} {
  const tab = search.tab === undefined ? undefined : oneOf(TABS, search.tab);
  const content = search.content === undefined ? undefined : oneOf(CONTENT, search.content);
  return { ...(tab ? { tab } : {}), ...(content ? { content } : {}) };
}

const PROJECT = /^(?:cf:\d+|[A-Za-z0-9_-]+)$/;

/** The Discover route's `project`; its other parameters belong to the Discover search. */
export function discoverSearch(search: Record<string, unknown>): Record<string, unknown> {
  const { project, ...rest } = search;
  return typeof project === "string" && PROJECT.test(project) ? { ...rest, project } : rest;
}
