import { fuzzyFilter, initialsOf } from "./fuzzyFilter";

const tiles = [
  { name: "Modern PvP 2", description: "Fabric 1.21.4" },
  { name: "Survival", description: "Vanilla 1.20.1" },
  { name: "Créatif", description: "Forge 1.8.9" },
  { name: "Skyblock 1.20", description: "Forge 1.12.2" },
];
const search = (query: string) =>
  fuzzyFilter(tiles, query, (tile) => tile.description).map((tile) => tile.name);

describe("the library search", () => {
  it("keeps every item in its order for a blank query", () => {
    expect(search("   ")).toEqual(tiles.map((tile) => tile.name));
  });

  it.each([
    ["a version, only as written in a name or details", "1.20", ["Survival", "Skyblock 1.20"]],
    ["the initials of a name", "mp2", ["Modern PvP 2"]],
    ["a name without its accents", "creatif", ["Créatif"]],
    ["a misspelt word", "survivl", ["Survival"]],
    ["every word of the query", "survival 1.21", []],
  ])("finds %s", (_case, query, names) => {
    expect(search(query).sort()).toEqual([...names].sort());
  });

  it("needs a letters-and-digits token to meet such a pair, its digits as a prefix", () => {
    const packs = [{ name: "All the Mods 10" }, { name: "All the Mods 9" }];
    expect(fuzzyFilter(packs, "atm1", () => "")).toEqual([packs[0]]);
    expect(fuzzyFilter(packs, "atm9", () => "")).toEqual([packs[1]]);
  });

  it("puts the closer match first, and keeps the list order between equal ones", () => {
    const items = [{ name: "Skyblock" }, { name: "Sky" }, { name: "Sky" }];
    expect(fuzzyFilter(items, "sky", () => "")).toEqual([items[1], items[2], items[0]]);
  });

  it("takes one letter of each word and whole runs of digits as initials", () => {
    expect(initialsOf("Modern PvP 2")).toBe("mp2");
    expect(initialsOf("All the Mods 10")).toBe("atm10");
  });
});
