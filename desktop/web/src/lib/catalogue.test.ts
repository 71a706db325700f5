import { describe, expect, it } from "vitest";
import {
  cachedDiscoverPage,
  categorySlug,
  mergedCategoryNames,
  nameLabel,
  normaliseDiscoverSearch,
  normaliseProviderSearch,
  NOT_CONFIGURED,
  resultCount,
  searchKey,
  storeFirstPage,
  type SearchPage,
} from "./catalogue";

describe("search records", () => {
  it.each([
    [
      { provider: "curseforge", sort: "follows", limit: 60, page: 600 },
      { sort: "downloads", limit: 20, page: 500 },
    ],
    [
      { provider: "curseforge", limit: 40, page: 900 },
      { limit: 40, page: 250 },
    ],
    [{ q: "x".repeat(250) }, { q: "x".repeat(200) }],
    [{ type: "mod", loader: "fabric" }, { loaders: ["fabric"] }],
    [{ type: "shader", loaders: ["fabric"] }, { loaders: [] }],
    [{ game: "1.20 beta" }, { game: "" }],
    [
      { provider: "curseforge", categories: ["12", "012", "x", "12", "3"] },
      { categories: ["12", "3"] },
    ],
  ])("a provider search of %j", (input, expected) => {
    expect(normaliseProviderSearch({ type: "mod", ...input })).toMatchObject(expected);
  });

  it("keeps the first twenty Modrinth categories in input order before sorting them", () => {
    const names = Array.from({ length: 25 }, (_, index) => `c${String.fromCharCode(122 - index)}`);
    expect(normaliseProviderSearch({ categories: names }).categories).toEqual(
      names.slice(0, 20).sort(),
    );
    // A Discover search sorts first and then keeps the first ones.
    expect(
      normaliseDiscoverSearch({ categories: names, providers: ["modrinth"] }).categories,
    ).toEqual([...names].sort().slice(0, 20));
  });

  it("lets an included provider win over its exclusion and follows CurseForge's rules when it is effective", () => {
    const search = normaliseDiscoverSearch({
      providers: ["curseforge"],
      excludedProviders: ["curseforge", "modrinth"],
      sort: "follows",
      limit: 60,
    });
    expect(search).toMatchObject({
      providers: ["curseforge"],
      excludedProviders: ["modrinth"],
      sort: "downloads",
      limit: 20,
    });
    expect(normaliseDiscoverSearch({ provider: "curseforge" }).providers).toEqual(["curseforge"]);
    expect(
      normaliseDiscoverSearch({ excludedProviders: ["curseforge"], sort: "follows", limit: 60 }),
    ).toMatchObject({
      sort: "follows",
      limit: 60,
    });
    expect(Object.keys(search)).toEqual([
      "type",
      "q",
      "sort",
      "game",
      "loaders",
      "categories",
      "page",
      "limit",
      "providers",
      "excludedProviders",
    ]);
  });

  it.each([
    ["neoforge", "NeoForge"],
    ["64x-", "64x or lower"],
    ["kitchen-sink", "Kitchen Sink"],
    ["a--b", "A B"],
  ])("labels %s as %s", (name, label) => expect(nameLabel(name)).toBe(label));

  it("slugs a category from its title", () => {
    expect(categorySlug({ title: " World Gen & Biomes! ", name: "406" })).toBe("world-gen-biomes");
  });
});

describe("the merged names of a search's categories", () => {
  const category = (name: string, sources: Record<string, string>) => ({
    title: name,
    name,
    project_type: "mod",
    header: "categories",
    icon: null,
    sources,
  });
  const catalogue = [
    category("adventure", { modrinth: "adventure", curseforge: "422" }),
    category("magic", { curseforge: "419" }),
  ];

  it.each([
    [["422"], ["adventure"]],
    [["adventure", "422"], ["adventure"]],
    [
      ["419", "gone"],
      ["magic", "gone"],
    ],
    [[], []],
  ])("reads %j as %j", (names, expected) => {
    expect(mergedCategoryNames(names, catalogue)).toEqual(expected);
  });
});

describe("first pages kept across starts", () => {
  const hit = {
    provider: "modrinth" as const,
    project_id: "abc",
    slug: "abc",
    title: "A",
    author: "B",
    description: "",
    icon_url: null,
    downloads: 1,
    follows: 0,
    date_modified: "",
    date_created: "",
    client_side: "required",
    server_side: "optional",
    categories: [],
    display_categories: [],
  };
  const page = (providerErrors: SearchPage["providerErrors"] = {}): SearchPage => ({
    hits: [hit],
    total_hits: 7,
    offset: 0,
    providerErrors,
  });

  it("stores a first page and reads it back only while it is fresh and for the same search", () => {
    const search = normaliseDiscoverSearch({ type: "shader" });
    storeFirstPage(search, page(), 1_000);
    expect(cachedDiscoverPage(search, 2_000)).toMatchObject({ hits: [hit], total_hits: 7 });
    expect(cachedDiscoverPage(search, 1_000 + 86_400_000)).toBeUndefined();
    expect(cachedDiscoverPage({ ...search, sort: "newest" }, 2_000)).toBeUndefined();
    expect(JSON.parse(localStorage.getItem("orvane-discover-v1:shader:default")!)).toMatchObject({
      query: searchKey(search),
    });
  });

  it("refuses a stored page with more hits than a page holds, and stores no page a provider failed", () => {
    const search = normaliseDiscoverSearch({ type: "datapack", q: "x" });
    storeFirstPage(search, page({ curseforge: NOT_CONFIGURED }), 1_000);
    expect(cachedDiscoverPage(search, 1_500)).toBeDefined();
    const held = JSON.parse(localStorage.getItem("orvane-discover-v1:datapack:filtered")!) as {
      hits: unknown[];
    };
    localStorage.setItem(
      "orvane-discover-v1:datapack:filtered",
      JSON.stringify({ ...held, hits: Array.from({ length: 21 }, () => hit), total: 30 }),
    );
    expect(cachedDiscoverPage(search, 1_500)).toBeUndefined();
    const other = normaliseDiscoverSearch({ type: "datapack", q: "y" });
    storeFirstPage(other, page({ modrinth: "Modrinth request failed (500)." }), 1_000);
    expect(cachedDiscoverPage(other, 1_500)).toBeUndefined();
  });
});

describe("result counts", () => {
  it.each([
    [1, "mod", "1 mod"],
    [0, "mod", "0 mods"],
    [1, "resourcepack", "1 resource pack"],
    [240, "datapack", "240 data packs"],
    [1, "modpack", "1 modpack"],
  ] as const)("counts %d of kind %s as %s", (total, kind, text) => {
    expect(resultCount(total, kind)).toBe(text);
  });
});
