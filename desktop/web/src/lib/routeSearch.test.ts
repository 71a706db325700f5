import { describe, expect, it } from "vitest";
import { discoverSearch, homeSearch, instanceSearch, screenshotsSearch } from "./routeSearch";

describe("route search parameters", () => {
  it.each([
    [{ q: "" }, {}],
    [{ q: "sky", other: 1 }, { q: "sky" }],
    [{ q: 3 }, {}],
  ])("home keeps %j as %j", (search, kept) => {
    expect(homeSearch(search)).toEqual(kept);
  });

  it("screenshots keep only a non-empty shot", () => {
    expect(screenshotsSearch({ shot: "" })).toEqual({});
    expect(screenshotsSearch({ shot: "a/b.png", q: "x" })).toEqual({ shot: "a/b.png" });
  });

  it.each([
    [{ tab: "files", content: "mod" }, { content: "mod" }],
    [{ tab: "logs", content: "plugin" }, { tab: "logs" }],
    [
      { tab: "settings", content: "shader", extra: true },
      { tab: "settings", content: "shader" },
    ],
    [{}, {}],
  ])("an instance keeps %j as %j", (search, kept) => {
    expect(instanceSearch(search)).toEqual(kept);
  });

  it.each([
    ["cf:123", true],
    ["sodium", true],
    ["AANobbMI", true],
    ["fabric_api-2", true],
    ["cf:abc", false],
    ["two words", false],
    ["", false],
  ])("Discover keeps the project %j: %s, and passes the rest on", (project, kept) => {
    const search = discoverSearch({ project, type: "mod", page: 2 });
    expect(search).toEqual(kept ? { project, type: "mod", page: 2 } : { type: "mod", page: 2 });
  });
});
