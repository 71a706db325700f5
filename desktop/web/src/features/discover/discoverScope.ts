// How the page for one instance narrows a search: the kinds it can install, its game version
// and its loader.
import type { Instance } from "../../bridge/records";
import { normaliseDiscoverSearch, type DiscoverSearch, type Kind } from "../../lib/catalogue";

export const SCOPED_KINDS: Kind[] = ["mod", "resourcepack", "datapack", "shader"];

export function applyInstanceScope(search: DiscoverSearch, instance: Instance): DiscoverSearch {
  const type = SCOPED_KINDS.includes(search.type) ? search.type : "mod";
  const loader = instance.loader.kind;
  return normaliseDiscoverSearch({
    ...search,
    type,
    game: instance.game_version,
    loaders: type === "mod" && loader !== "vanilla" ? [loader] : [],
  });
}

/** Changes the page's search; `project` opens a project's page over the results. */
export type DiscoverNavigate = (
  changes: Partial<DiscoverSearch> & { project?: string | undefined },
  replace?: boolean,
) => void;
