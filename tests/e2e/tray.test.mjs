// The launcher gets out of the way while a game runs, when the desktop has a tray: its window
// and web process go, and the window comes back at its saved size once the game has ended.
// (Without a tray the window stays: the Play test goes on using it.)
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { childrenOf } from "./webdriver.mjs";
import {
  addAccount,
  createInstance,
  descendants,
  eventually,
  freshDataDir,
  signedInAs,
  startTrayHost,
  webProcesses,
  withLauncher,
  withServices,
} from "./launcher.mjs";

/** The launcher's visible main windows; nothing while there is none. */
function mainWindows(pid) {
  try {
    return execFileSync(
      "xdotool",
      [
        "search",
        "--onlyvisible",
        "--pid",
        String(pid),
        "--name",
        "^Project Orvane$",
      ],
      {
        encoding: "utf8",
      },
    )
      .trim()
      .split("\n")
      .filter(Boolean);
  } catch {
    return null; // none
  }
}

function innerSize(window) {
  const output = execFileSync("xdotool", ["getwindowgeometry", window], {
    encoding: "utf8",
  });
  const [, width, height] = output.match(/Geometry: (\d+)x(\d+)/);
  return [Number(width), Number(height)];
}

test("with a tray, Play releases the window and its web process until the game ends", async () => {
  const tray = await startTrayHost();
  const dataDir = freshDataDir();
  try {
    await withServices({ player: "Alex", game: "1.21" }, (services) =>
      withLauncher({ services, dataDir }, async (session) => {
        const [launcher] = childrenOf(session.driver.pid);
        await addAccount(session);
        await signedInAs(session, "Alex");
        await createInstance(session, "Survival", "1.21");

        const [window] = await eventually(
          () => mainWindows(launcher),
          "the main window",
        );
        execFileSync("xdotool", ["windowsize", "--sync", window, "900", "620"]);
        const saved = join(dataDir, "window-size.json");
        await eventually(() => {
          try {
            const size = JSON.parse(readFileSync(saved, "utf8"));
            return size.width === 900 && size.height === 620;
          } catch {
            return false; // not written yet
          }
        }, "the saved window size");
        assert.ok(webProcesses(launcher).length > 0);

        await session.click("button", "Play Survival");
        await eventually(
          () => !mainWindows(launcher) && webProcesses(launcher).length === 0,
          "the window and its web process to go",
          60000,
        );
        const game = await eventually(
          () => descendants(launcher).find((entry) => entry.name === "java"),
          "the game",
        );

        process.kill(game.pid);
        const [back] = await eventually(
          () => mainWindows(launcher),
          "the window to come back",
        );
        await eventually(
          () => {
            const [width, height] = innerSize(back);
            return width === 900 && height === 620;
          },
          `the saved size (now ${innerSize(back)})`,
        );
        assert.ok(webProcesses(launcher).length > 0);
      }),
    );
  } finally {
    tray.stop();
  }
});
