import { freshProgress, type PackInstall } from "../../lib/packInstalls";
import { libraryTiles } from "./entries";
import type { Tile } from "./InstanceTile";

const install = (id: string, state: PackInstall["state"], error?: string): PackInstall => ({
  id,
  source: { modrinth: `v-${id}` },
  title: `Pack ${id}`,
  state,
  progress: { ...freshProgress(), phase: "files", bytes: 50, total_bytes: 100 },
  pauseRequested: false,
  ...(error !== undefined ? { error } : {}),
});

const instance = (id: string): Tile => ({ id, name: `Instance ${id}`, description: "Fabric 1.21" });

describe("the library's tiles", () => {
  it("puts unfinished installs first, in place of the instance they update", () => {
    const tiles = libraryTiles(
      [install("b", "working"), install("c", "done"), install("d", "failed", "Disk full")],
      [instance("a"), instance("b"), instance("c")],
    );
    expect(tiles.map((tile) => [tile.id, tile.name, tile.description, tile.paused])).toEqual([
      ["b", "Pack b", "Resolving pack version", false],
      ["d", "Pack d", "Installation failed", true],
      ["a", "Instance a", "Fabric 1.21", undefined],
      ["c", "Instance c", "Fabric 1.21", undefined],
    ]);
    expect(tiles[0]!.progress).toEqual({ value: 50, max: 100, label: "50% installed" });
    expect(tiles[2]!.progress).toBeUndefined();
  });
});
