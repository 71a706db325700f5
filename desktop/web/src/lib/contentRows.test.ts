import type { ContentFile } from "../bridge/records";
import { detailsByName, sizeLabel, sortsFor, visibleRows, type ContentSort } from "./contentRows";
import { versionHighlight } from "./modUpdates";
import { versionName } from "./tags";

const row = (filename: string, size = 10, enabled = true, bundled = false): ContentFile => ({
  filename,
  enabled,
  size,
  is_directory: false,
  bundled,
  dependency: false,
  kept: false,
});

describe("the installed content list", () => {
  const rows = [
    row("Mod10.jar", 5),
    row("mod9.jar", 5),
    row("émile.jar", 300, false),
    row("Emile.jar.disabled", 300, false),
    row("zeta.jar", 1),
  ];
  const details = detailsByName([{ filename: "zeta.jar", name: "Alpha", version: "0.2-fabric" }]);
  const order = (sort: ContentSort, search = "") =>
    visibleRows(rows, details, { linked: false, viewBase: false, search, sort }).map(
      (entry) => entry.filename,
    );

  it.each<[ContentSort, string[]]>([
    ["name", ["zeta.jar", "émile.jar", "Emile.jar.disabled", "mod9.jar", "Mod10.jar"]],
    ["name-desc", ["Mod10.jar", "mod9.jar", "émile.jar", "Emile.jar.disabled", "zeta.jar"]],
    ["size", ["émile.jar", "Emile.jar.disabled", "mod9.jar", "Mod10.jar", "zeta.jar"]],
    ["size-asc", ["zeta.jar", "mod9.jar", "Mod10.jar", "émile.jar", "Emile.jar.disabled"]],
    ["disabled", ["émile.jar", "Emile.jar.disabled", "zeta.jar", "mod9.jar", "Mod10.jar"]],
  ])(
    "orders %s by display name ignoring case and accents, with numbers compared as numbers",
    (sort, expected) => {
      expect(order(sort)).toEqual(expected);
    },
  );

  it("searches base names, display names and detail versions, and keeps one side of a pack", () => {
    expect(order("name", " FABRIC ")).toEqual(["zeta.jar"]);
    expect(order("name", "alpha")).toEqual(["zeta.jar"]);
    const pack = [row("a.jar", 1, true, true), row("b.jar")];
    const side = (viewBase: boolean) =>
      visibleRows(pack, new Map(), { linked: true, viewBase, search: "", sort: "name" }).map(
        (entry) => entry.filename,
      );
    expect(side(true)).toEqual(["a.jar"]);
    expect(side(false)).toEqual(["b.jar"]);
  });

  it.each([
    [0, "0 KiB"],
    [1, "1 KiB"],
    [1_048_575, "1024 KiB"],
    [1_048_576, "1.0 MiB"],
    [12_900_000, "12.3 MiB"],
  ])("writes %i bytes as %s", (size, text) => {
    expect(sizeLabel({ size, is_directory: false })).toBe(text);
  });

  it("offers data packs only the name and size orders", () => {
    expect(sortsFor("datapack").map((option) => option.value)).toEqual([
      "name",
      "name-desc",
      "size",
      "size-asc",
    ]);
  });
});

describe("version labels of mod updates", () => {
  it("marks the changed number parts, matching numbers by the word before them", () => {
    const parts = versionHighlight("1.2.3+mc1.20.1", "1.3.0+mc1.20.1");
    expect(parts.filter((part) => part.changed).map((part) => part.text)).toEqual(["3", "0"]);
    expect(parts.map((part) => part.text).join("")).toBe("1.3.0+mc1.20.1");
    expect(versionHighlight("2.0", "2.0")).toEqual([{ text: "2.0", changed: false }]);
  });

  it("cuts a trailing loader and game version off a version name only when both match", () => {
    const version = (name: string, number = "") => ({
      name,
      version_number: number,
      loaders: ["Fabric"],
      game_versions: ["1.20.1"],
    });
    const named = "Sodium 0.5 for fabric 1.20.1";
    expect(versionName(version(named), "instance")).toBe("Sodium 0.5");
    expect(versionName(version(named, named), "instance")).toBe("Sodium 0.5");
    expect(versionName(version("Sodium 0.5 for forge 1.20.1"), "instance")).toBe(
      "Sodium 0.5 for forge 1.20.1",
    );
    expect(versionName(version(named, "0.5.3"), "instance")).toBe("0.5.3");
    expect(versionName(version(named, "0.5.3"), "pack")).toBe(named);
  });
});
