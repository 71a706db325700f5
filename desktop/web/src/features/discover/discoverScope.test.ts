import { describe, expect, it } from "vitest";
import { defaultDiscoverSearch, normaliseDiscoverSearch } from "../../lib/catalogue";
import { sampleInstance } from "../../preview/builders";
import { applyInstanceScope, hasSearchOrFilters } from "./discoverScope";

describe("whether a search has anything to clear", () => {
  const fabric = sampleInstance("i-1", "Lit", "1.21.1", "fabric");
  it.each([
    [{}, false],
    [{ q: "lanterns" }, true],
    [{ sort: "newest" }, true],
    [{ game: "1.21.1" }, true],
    [{ loaders: ["fabric"] }, true],
    [{ categories: ["adventure"] }, true],
    [{ page: 2 }, true],
    [{ providers: ["modrinth"] }, true],
    [{ excludedProviders: ["curseforge"] }, true],
  ] as const)("on the global page, with %j: %s", (change, expected) => {
    const search = normaliseDiscoverSearch({ ...defaultDiscoverSearch("mod"), ...change });
    expect(hasSearchOrFilters(search)).toBe(expected);
  });

  // The instance's game version and loader are not the player's filters: clearing keeps them.
  it.each([
    [{}, false],
    [{ q: "lanterns" }, true],
    [{ categories: ["decoration"] }, true],
    [{ providers: ["curseforge"] }, true],
  ] as const)("on an instance's page, with %j: %s", (change, expected) => {
    const search = applyInstanceScope(
      normaliseDiscoverSearch({ ...defaultDiscoverSearch("mod"), ...change }),
      fabric,
    );
    expect(hasSearchOrFilters(search, fabric)).toBe(expected);
  });
});
