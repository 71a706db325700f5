// The memory of all the launcher's processes while it waits in the tray for a running game,
// against the same with its window open on the home view, in the same run.
//
// Prints "tray-memory ours=<MiB in the tray> reference=<MiB with the window> ratio=<ours/reference>".
import { setTimeout as delay } from "node:timers/promises";
import { startServices } from "../../tests/e2e/standins.mjs";
import {
  addAccount,
  createInstance,
  descendants,
  eventually,
  signedInAs,
  startTrayHost,
  withLauncher,
} from "../../tests/e2e/launcher.mjs";
import { childrenOf } from "../../tests/e2e/webdriver.mjs";
import { treeMemory } from "./measure.mjs";

const settle = 5000; // ms for the processes to reach their resting size
const isGame = (entry) => entry.name === "java";
const mib = (bytes) => bytes / (1024 * 1024);

const tray = await startTrayHost();
const services = await startServices({ player: "Alex", game: "1.21" });
try {
  await withLauncher({ services }, async (session) => {
    const [launcher] = childrenOf(session.driver.pid);
    await addAccount(session);
    await signedInAs(session, "Alex");
    await createInstance(session, "Survival", "1.21");
    await session.click("a.brand-link");
    await session.until("return document.querySelector('#root .instance-tile')", {
      what: "the home view",
    });
    await delay(settle);
    const open = treeMemory(launcher, isGame);

    await session.click("button", "Play Survival");
    await eventually(
      () => !descendants(launcher).some((entry) => "WebKitWebProcess".startsWith(entry.name)),
      "the web process to end",
      60000,
    );
    await delay(settle);
    const backgrounded = treeMemory(launcher, isGame);
    const game = descendants(launcher).find(isGame);
    if (game) process.kill(game.pid);

    const [ours, reference] = [mib(backgrounded), mib(open)];
    console.log(
      `tray-memory ours=${ours.toFixed(1)} reference=${reference.toFixed(1)} ratio=${(ours / reference).toFixed(2)}`,
    );
  });
} finally {
  await services.stop();
  tray.stop();
}
