// What the try-it mode (`scripts/run --standins`) serves, shared with the test that walks it.

export const curseforgeKey = "stand-in-key";

/** The stand-ins of the try-it mode, as `startServices` takes them: the player Alex owns the
 * game; Steve accepts a friend request at once, Carl can be befriended; the stand-in game of
 * 1.21.1 plays, also under the one Fabric, Forge and NeoForge version served for it; the small
 * Modrinth and CurseForge are served, a Fabric modpack among them; a shared log gets a link. */
export const tryItServices = {
  player: "Alex",
  others: ["Steve", "Carl"],
  accepting: ["Steve"],
  game: "1.21.1",
  catalogues: curseforgeKey,
  loaders: true,
  logPaste: true,
};
