// Starts the end-to-end program over the stand-in services, to try the launcher by hand without
// an account or a network: the player "Alex" owns the game and has two players to befriend, the
// stand-in game plays, and Discover lists the small stand-in catalogues. The launcher keeps its
// data in a fresh folder, removed when its window closes. Arguments go to the launcher.
import { spawn } from "node:child_process";
import { rmSync } from "node:fs";
import { freshDataDir, withServices } from "./launcher.mjs";

const curseforgeKey = "stand-in-key";

await withServices(
  {
    player: "Alex",
    others: ["Steve", "Carl"],
    game: "1.21.1",
    catalogues: curseforgeKey,
  },
  async (services) => {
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
      await new Promise((resolve) => launcher.on("exit", resolve));
    } finally {
      rmSync(dataDir, { recursive: true, force: true, maxRetries: 5 });
    }
  },
);
