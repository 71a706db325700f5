// Starts the end-to-end program over the stand-in services, to try the launcher by hand without
// an account or a network: the player "Alex" owns the game; Steve accepts a friend request at
// once and Carl can be befriended; the stand-in game plays, also under the Fabric, Forge and
// NeoForge version served for it; Discover lists the small stand-in catalogues, a modpack among
// them; a shared game log gets a link. The launcher keeps its data in a fresh folder, removed
// when its window closes or this script is interrupted. Arguments go to the launcher.
import { spawn } from "node:child_process";
import { rmSync } from "node:fs";
import { freshDataDir, withServices } from "./launcher.mjs";
import { curseforgeKey, tryItServices } from "./tryit.mjs";

await withServices(tryItServices, async (services) => {
  const dataDir = freshDataDir();
  try {
    const launcher = spawn(
      process.env.ORVANE_E2E_BINARY,
      process.argv.slice(2),
      {
        stdio: "inherit",
        env: {
          ...process.env,
          ...services.env,
          ORVANE_DATA_DIR: dataDir,
          ORVANE_CURSEFORGE_API_KEY: curseforgeKey,
        },
      },
    );
    const ended = new Promise((resolve) => launcher.on("exit", resolve));
    // Interrupted, the launcher is asked to end too, and the folder goes once it has.
    for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"])
      process.on(signal, () => launcher.kill("SIGTERM"));
    await ended;
  } finally {
    rmSync(dataDir, { recursive: true, force: true, maxRetries: 5 });
  }
});
