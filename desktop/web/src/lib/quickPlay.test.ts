import type { ServerStatus } from "../bridge/records";
import {
  BoundedMap,
  keyedLimit,
  listCounts,
  storedLimit,
  storeServerStatus,
  unavailableStatus,
} from "./quickPlay";

describe("the Quick Play list's size", () => {
  it.each([
    ["3", 3],
    ["8", 8],
    ["9", 4],
    ["0", 4],
    ["2.5", 4],
    ["", 4],
    [null, 4],
  ])("reads the stored limit %j as %i", (text, limit) => {
    expect(storedLimit(text)).toBe(limit);
  });

  it("shows whole rows, at most every entry, and resizes only with room to", () => {
    expect(listCounts(3, 2, 4, false)).toEqual({
      maximum: 4,
      minimum: 2,
      shown: 4,
      resizable: true,
    });
    expect(listCounts(4, 1, 1, false)).toMatchObject({ minimum: 1, maximum: 1, resizable: false });
    expect(listCounts(4, 1, 12, true)).toMatchObject({ shown: 4, maximum: 8, resizable: false });
  });

  it("moves a row per arrow key, within the bounds", () => {
    const counts = listCounts(1, 2, 6, false);
    expect(counts.shown).toBe(2);
    expect(keyedLimit("ArrowUp", counts, 2)).toBe(2);
    expect(keyedLimit("ArrowDown", counts, 2)).toBe(4);
    expect(keyedLimit("End", counts, 2)).toBe(6);
    expect(keyedLimit("Home", counts, 2)).toBe(2);
    expect(keyedLimit("Enter", counts, 2)).toBe(undefined);
  });
});

describe("the page's server card caches", () => {
  it("forget the first inserted entry once full, and keep the place of a replaced one", () => {
    const map = new BoundedMap<string, number>(2);
    map.set("a", 1);
    map.set("b", 2);
    map.set("a", 3);
    map.set("c", 4);
    expect([map.get("a"), map.has("b"), map.get("c")]).toEqual([undefined, true, 4]);
  });

  it("keep the newer of two statuses, and an unavailable one keeps the icon and message", () => {
    const cache = new BoundedMap<string, ServerStatus>(4);
    const online: ServerStatus = {
      available: true,
      players: 3,
      maximum: 20,
      icon: "data:image/png;base64,AA",
      description: "§aHello",
      checked_at: 200,
    };
    storeServerStatus(cache, "r1", online);
    storeServerStatus(cache, "r1", { ...online, players: 1, checked_at: 100 });
    expect(cache.get("r1")?.players).toBe(3);
    storeServerStatus(cache, "r1", { ...online, players: 5 });
    expect(cache.get("r1")?.players).toBe(5);
    expect(unavailableStatus(cache.get("r1"), 300)).toEqual({
      available: false,
      players: null,
      maximum: null,
      icon: online.icon,
      description: online.description,
      checked_at: 300,
    });
  });
});
