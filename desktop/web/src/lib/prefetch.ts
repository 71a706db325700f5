// Warming of Discover: a search's categories, first page and first icons, and the first results
// of every kind once at start-up, with the page size the merged results read.
import {
  defaultDiscoverSearch,
  effectiveProviders,
  KINDS,
  mergedCategories,
  normaliseProviderSearch,
  preloadIcons,
  PROVIDERS,
  searchProvider,
  type DiscoverSearch,
} from "./catalogue";
import { fetchDiscoverPage } from "./mergedResults";

export function prefetchDiscoverSearch(search: DiscoverSearch): void {
  mergedCategories(effectiveProviders(search), search.type).catch(() => undefined);
  fetchDiscoverPage(search).then(
    (page) => preloadIcons(page.hits),
    () => undefined,
  );
}

let prewarmed = false;

export function prewarmDiscovery(): void {
  if (prewarmed) return;
  prewarmed = true;
  for (const kind of KINDS)
    for (const provider of PROVIDERS)
      searchProvider(
        normaliseProviderSearch({ ...defaultDiscoverSearch(kind), provider, limit: 40 }),
      ).catch(() => undefined);
  mergedCategories(PROVIDERS, "modpack").catch(() => undefined);
}
