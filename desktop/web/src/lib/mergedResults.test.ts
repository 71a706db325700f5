import { beforeEach, describe, expect, it, vi } from "vitest";
import { normaliseDiscoverSearch, type CatalogueHit, type Project } from "./catalogue";
import { descriptionCrossLinks, projectReference, repositoryKey } from "./crossLinks";
import { fetchDiscoverPage, invalidateDiscoverResults } from "./mergedResults";

type Handler = (args: Record<string, unknown>) => unknown;
const handlers = new Map<string, Handler>();

vi.mock("../bridge/wire", () => ({
  isNative: () => true,
  invoke: async (name: string, args: Record<string, unknown> = {}) => {
    const handler = handlers.get(name);
    if (!handler) throw new Error(`unexpected command ${name}`);
    return handler(args);
  },
}));

const project = (id: string, fields: Partial<Project> = {}): Project => ({
  project_id: id,
  slug: id.replace(/^cf:/, "slug-"),
  title: `Title ${id}`,
  author: `Author ${id}`,
  description: "",
  icon_url: null,
  downloads: 0,
  follows: 0,
  date_modified: "",
  date_created: "",
  client_side: "required",
  server_side: "required",
  categories: [],
  display_categories: [],
  ...fields,
});

/** A provider that answers `perPage` hits a read from the given list. */
function serve(hits: Project[], perPage = 40, failAfter = Infinity) {
  return (args: Record<string, unknown>) => {
    const page = Number(args.offset) / 40;
    if (page >= failAfter) throw "provider went away";
    const slice = hits.slice(page * perPage, (page + 1) * perPage);
    return { hits: slice, total_hits: hits.length, offset: Number(args.offset) };
  };
}

let query = 0;
const search = (fields: Record<string, unknown> = {}) =>
  normaliseDiscoverSearch({ type: "mod", q: `q${++query}`, ...fields });

const ids = (hits: readonly CatalogueHit[]) =>
  hits.map((hit) =>
    hit.alternate ? `${hit.project_id}+${hit.alternate.project_id}` : hit.project_id,
  );

beforeEach(() => {
  handlers.clear();
  handlers.set("curseforge_available", () => true);
  handlers.set("modrinth_discovery_details", () => []);
  handlers.set("curseforge_project_description", () => "");
  handlers.set("modrinth_versions", () => []);
  handlers.set("curseforge_versions", () => []);
});

const SHA = "ab".repeat(20);

describe("merged Discover results", () => {
  it("shows a project published on both catalogues once, with both members", async () => {
    handlers.set(
      "modrinth_search",
      serve([
        project("m-both", { title: "Sodium", author: "Jelly", downloads: 90 }),
        project("m-2", { downloads: 50 }),
      ]),
    );
    handlers.set(
      "curseforge_search",
      serve([
        project("cf:1", {
          title: " sodium ",
          author: "JELLY",
          downloads: 80,
          latest_hashes: [SHA.toUpperCase()],
        }),
        project("cf:2", { downloads: 10 }),
      ]),
    );
    handlers.set("modrinth_versions", ({ project: id }) =>
      id === "m-both"
        ? [{ project_id: "m-both", files: [{ primary: true, hashes: { sha1: SHA } }] }]
        : [],
    );
    const page = await fetchDiscoverPage(search());
    expect(ids(page.hits)).toEqual(["m-both+cf:1", "m-2", "cf:2"]);
    expect(page.hits[0]!.alternate!.provider).toBe("curseforge");
    expect(page.total_hits).toBe(3);
  });

  it("pairs look-alikes only on an unambiguous shared release", async () => {
    const same = { title: "Storage", author: "Kit" };
    handlers.set(
      "modrinth_search",
      serve([project("m-look", same), project("m-alone", { title: "Lamp", author: "Ann" })]),
    );
    handlers.set(
      "curseforge_search",
      serve([
        project("cf:11", { ...same, latest_hashes: [SHA] }),
        project("cf:12", { ...same, latest_hashes: [SHA] }),
        project("cf:13", { title: "Lamp", author: "Ann" }),
      ]),
    );
    handlers.set("modrinth_versions", ({ project: id }) =>
      id === "m-look" ? [{ project_id: "m-look", files: [{ hashes: { sha1: SHA } }] }] : [],
    );
    const page = await fetchDiscoverPage(search({ sort: "relevance" }));
    // Two CurseForge twins of one file: neither pairs. Same title and author alone: no pair.
    expect(ids(page.hits)).toEqual(["m-look", "cf:11", "m-alone", "cf:12", "cf:13"]);
    expect(page.total_hits).toBe(5);
  });

  it("corrects an earlier page in place when a later read finds a pair", async () => {
    const twinLink = ["https://www.curseforge.com/minecraft/mc-mods/Twin/"];
    const modrinth = Array.from({ length: 40 }, (_, index) =>
      project(`m${index + 1}`, {
        downloads: 1000 - index,
        ...(index === 1 ? { project_links: twinLink } : {}),
      }),
    );
    const curseforge = Array.from({ length: 60 }, (_, index) =>
      project(`cf:${100 + index + 1}`, {
        downloads: 100 - index,
        ...(index === 44 ? { slug: "twin" } : {}),
      }),
    );
    handlers.set("modrinth_search", serve(modrinth));
    handlers.set("curseforge_search", serve(curseforge));
    const shown = search();
    const first = await fetchDiscoverPage(shown);
    expect(first.hits[1]!.project_id).toBe("m2");
    expect(first.hits[1]!.alternate).toBeUndefined();
    expect(first.total_hits).toBe(100);

    // CurseForge's second read, which holds the twin, happens only while page 5 fills.
    for (const page of [2, 3, 4]) await fetchDiscoverPage({ ...shown, page });
    expect(first.hits[1]!.alternate).toBeUndefined();
    const fifth = await fetchDiscoverPage({ ...shown, page: 5 });
    expect(first.hits[1]!.alternate?.project_id).toBe("cf:145");
    expect(first.total_hits).toBe(99);
    expect(fifth.total_hits).toBe(99);
    expect(ids(fifth.hits)).not.toContain("cf:145");
    expect(fifth.hits.at(-1)!.project_id).toBe("cf:160");
  });

  it("keeps one provider's results when the other fails, and fails only when both do", async () => {
    handlers.set("modrinth_search", serve([project("m-ok", { downloads: 5 })]));
    handlers.set("curseforge_search", () => {
      throw "CurseForge access was denied. The launcher API key may need approval.";
    });
    const page = await fetchDiscoverPage(search());
    expect(ids(page.hits)).toEqual(["m-ok"]);
    expect(page.providerErrors).toEqual({
      curseforge: "CurseForge access was denied. The launcher API key may need approval.",
    });

    handlers.set("modrinth_search", () => {
      throw new Error("Modrinth is busy. Please try again shortly.");
    });
    await expect(fetchDiscoverPage(search())).rejects.toMatchObject({
      message:
        "Modrinth is busy. Please try again shortly.\nCurseForge access was denied. The launcher API key may need approval.",
      providerErrors: { modrinth: expect.any(String), curseforge: expect.any(String) },
    });
  });

  it("reads a failed provider again after a retry, even when the failed request ends later", async () => {
    const retried = search();
    handlers.set("modrinth_search", serve([project("m-ok", { downloads: 5 })]));
    let fail: (reason: string) => void = () => undefined;
    const asked = new Promise<void>((resolve) =>
      handlers.set(
        "curseforge_search",
        () =>
          new Promise((_, reject) => {
            fail = reject;
            resolve();
          }),
      ),
    );
    const first = fetchDiscoverPage(retried);
    await asked;
    invalidateDiscoverResults(retried);
    handlers.set("curseforge_search", serve([project("cf:7", { downloads: 9 })]));
    fail("CurseForge is unreachable");
    expect((await first).providerErrors).toEqual({ curseforge: "CurseForge is unreachable" });

    const again = await fetchDiscoverPage(retried);
    expect(ids(again.hits)).toEqual(["cf:7", "m-ok"]);
    expect(again.providerErrors).toEqual({});
  });

  it("keeps counting a provider that fails after its first page by the pages it gave", async () => {
    handlers.set(
      "modrinth_search",
      serve(Array.from({ length: 60 }, (_, index) => project(`mm${index}`))),
    );
    handlers.set(
      "curseforge_search",
      serve(
        Array.from({ length: 200 }, (_, index) => project(`cf:${900 + index}`)),
        40,
        1,
      ),
    );
    const page = await fetchDiscoverPage(search({ sort: "relevance", limit: 40, page: 3 }));
    expect(page.providerErrors.curseforge).toBe("provider went away");
    expect(page.total_hits).toBe(60 + 40);
    expect(page.hits.length).toBe(20);
  });

  it("gives an empty page when every provider is excluded", async () => {
    const page = await fetchDiscoverPage(search({ excludedProviders: ["modrinth", "curseforge"] }));
    expect(page).toMatchObject({ hits: [], total_hits: 0, providerErrors: {} });
  });
});

describe("addresses that tie projects together", () => {
  it.each([
    ["https://modrinth.com/mod/sodium", "modrinth", "mod", "sodium"],
    ["https://www.modrinth.com/project/AANobbMI/", "modrinth", "mod", "AANobbMI"],
    ["https://modrinth.com/mod/x", "modrinth", "datapack", "x"],
    ["https://modrinth.com/shader/x", "modrinth", "mod", undefined],
    ["https://modrinth.com:8443/mod/x", "modrinth", "mod", undefined],
    ["https://user@modrinth.com/mod/x", "modrinth", "mod", undefined],
    ["https://www.curseforge.com/minecraft/mc-mods/JEI", "curseforge", "mod", "jei"],
    ["https://curseforge.com/projects/238222", "curseforge", "mod", "238222"],
    ["https://www.curseforge.com/minecraft/modpacks/jei", "curseforge", "mod", undefined],
  ] as const)("%s on %s for %s", (address, provider, kind, expected) => {
    expect(projectReference(address, provider, kind)).toBe(expected);
  });

  it.each([
    ["https://GitHub.com/Owner/Repo.git/", "github.com/owner/repo"],
    ["https://codeberg.org/Owner/Repo", "codeberg.org/Owner/Repo"],
    ["https://gitlab.com/group/sub/repo", "gitlab.com/group/sub/repo"],
    ["https://github.com/owner", undefined],
    ["https://github.com/owner/repo/tree/main", undefined],
    ["ftp://github.com/owner/repo", undefined],
  ])("repository key of %s", (address, expected) => {
    expect(repositoryKey(address)).toBe(expected);
  });

  it("takes only the description blocks that speak of this very project", () => {
    const hit = { ...project("cf:7", { slug: "mine" }), provider: "curseforge" } as CatalogueHit;
    const text = [
      '<p><a href="https://modrinth.com/mod/mine">Download on <b>Modrinth</b></a></p>',
      '<p><a href="https://modrinth.com/mod/other">Modrinth</a> <a href="https://www.curseforge.com/minecraft/mc-mods/other">CurseForge page</a></p>',
      "[![badge](https://img.example/modrinth.svg)](https://modrinth.com/mod/mine-badge)",
      "",
      "[Modrinth mods](https://modrinth.com/mods)",
    ].join("\n\n");
    expect(descriptionCrossLinks(text, hit)).toEqual([
      "https://modrinth.com/mod/mine",
      "https://modrinth.com/mod/mine-badge",
    ]);
  });
});
