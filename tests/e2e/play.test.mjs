// A whole evening of play in the launcher's real window, over the stand-in services and the
// stand-in game run by the machine's Java: sign in, create an instance, Play, Stop, and find it
// all again after a restart; the activity view following a game that the player quits; a double
// click on Stop that stops the game once.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  addAccount,
  centreOf,
  createInstance,
  doubleClickAt,
  freshDataDir,
  shoot,
  signedInAs,
  withLauncher,
  withLongDoubleClicks,
  withServices,
} from "./launcher.mjs";

/** Records every text of the launch state line and whether its progress bar was shown. */
const watchLaunchState = `
  window.__launchStates = [];
  new MutationObserver(() => {
    const line = document.querySelector(".instance-launch-state");
    if (!line) return;
    const text = line.querySelector('[role="status"]')?.textContent.trim() ?? "";
    const progress = !line.querySelector("progress")?.hidden;
    const last = window.__launchStates.at(-1);
    if (!last || last.text !== text || last.progress !== progress)
      window.__launchStates.push({ text, progress });
  }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  return true;`;

test("the player signs in, plays, stops and finds it all again after a restart", async () => {
  const dataDir = freshDataDir();
  await withServices({ player: "Alex", game: "1.21" }, async (services) => {
    await withLauncher({ services, dataDir }, async (session) => {
      await addAccount(session);
      await signedInAs(session, "Alex");

      await createInstance(session, "Survival", "1.21");

      await session.execute(watchLaunchState);
      // Without a tray the window stays while the game runs.
      await session.click("button", "Play Survival");
      await session.click(".instance-tabs a", "Logs");
      await session.untilText("Opened world New World", {
        what: "the game's own lines in the live log",
        timeout: 60000,
      });
      const states = await session.execute("return window.__launchStates");
      assert.ok(
        states.some((state) => state.progress && state.text !== ""),
        `a labelled progress while preparing: ${JSON.stringify(states)}`,
      );

      await session.click("button", "Stop Survival", { timeout: 30000 });
      await session.until(
        `return [...document.querySelectorAll("button")].some((b) =>
           b.getAttribute("aria-label") === "Play Survival")`,
        { what: "Play again once the game has stopped", timeout: 30000 },
      );
      await session.untilText("played", {
        within: ".instance-playtime",
        what: "the recorded play time",
      });

      await session.click("a.brand-link");
      await session.until("return document.querySelector('.overview-layout')", {
        what: "the home view",
      });
      await session.until(
        `return [...document.querySelectorAll(".quick-play-open")].some((b) =>
           b.getAttribute("aria-label") === "Open Played New World")`,
        {
          what: "the world's Quick Play card on the home view",
          timeout: 30000,
        },
      );
    });

    // The same data directory after a restart: the account and the play are still there.
    await withLauncher({ services, dataDir }, async (session) => {
      await signedInAs(session, "Alex");
      await session.until(
        `return [...document.querySelectorAll(".quick-play-open")].some((b) =>
           b.getAttribute("aria-label") === "Open Played New World")`,
        { what: "the Quick Play card after the restart" },
      );
      const [instance] = await session
        .call("instances")
        .then((answer) => answer.value);
      const status = await session.call("status", { id: instance.id });
      assert.equal(status.value.has_played, true);
    });
  });
});

/** Whether the activity view's row of the instance `name` shows the state `state`. */
const activityShows = (name, state) => `
  const row = [...document.querySelectorAll(".activity-row")].find((entry) =>
    entry.querySelector("a")?.textContent === ${JSON.stringify(name)});
  return row?.querySelector(".activity-state")?.textContent.trim() === ${JSON.stringify(state)};`;

test("the activity view, open while the game runs, shows the game closed once the player quits it", async () => {
  await withServices({ player: "Alex", game: "1.21" }, (services) =>
    withLauncher({ services }, async (session) => {
      await addAccount(session);
      await signedInAs(session, "Alex");
      await createInstance(session, "Survival", "1.21");
      await session.click("button", "Play Survival");
      await session.until(
        `return [...document.querySelectorAll("button")].some((b) =>
           b.getAttribute("aria-label") === "Stop Survival")`,
        { what: "the game running", timeout: 60000 },
      );

      await session.click("a", "Downloads and activity");
      await session.until(activityShows("Survival", "Playing"), {
        what: "the activity view showing the game played",
      });
      await shoot(session, "activity-playing");

      // The player quits the game.
      const [instance] = await session
        .call("instances")
        .then((answer) => answer.value);
      writeFileSync(join(instance.directory, "standin-quit"), "");
      await session.until(activityShows("Survival", "Game closed"), {
        what: "the activity view showing the game closed",
        timeout: 30000,
      });
      await shoot(session, "activity-closed");
      const page = await session.execute(
        "return document.querySelector('.activity-page').textContent",
      );
      assert.ok(!page.includes("Playing"), page);
    }),
  );
});

/** The available launch button labelled `label`, as a script's body. */
const launchButton = (label) => `
  return [...document.querySelectorAll(".launch-button")].find((b) =>
    b.getAttribute("aria-label") === ${JSON.stringify(label)} &&
    b.getAttribute("aria-disabled") !== "true");`;

/** Notes every press that reaches the page: the button it landed on. The pointer's own events
 * are noted: the mouse events and the click of a later press of a double click are refused
 * before any listener of the page. */
const recordPresses = `
  window.__presses = [];
  window.addEventListener("pointerdown", (event) => window.__presses.push(
    event.target.closest("button")?.getAttribute("aria-label") ?? null), true);
  return true;`;

test("a double click on Stop stops the game, and its second press does not start it again", async () => {
  await withLongDoubleClicks((env) =>
    withServices({ player: "Alex", game: "1.21" }, (services) =>
      withLauncher({ services, env }, async (session) => {
        await addAccount(session);
        await signedInAs(session, "Alex");
        await createInstance(session, "Survival", "1.21");
        await session.click("button", "Play Survival");
        const stop = await centreOf(session, launchButton("Stop Survival"), {
          what: "the game running",
          timeout: 60000,
        });
        await session.execute(recordPresses);

        await doubleClickAt(session, stop, () =>
          centreOf(session, launchButton("Play Survival"), {
            what: "Play once the stopped game has ended",
            timeout: 30000,
          }),
        );
        assert.deepEqual(await session.execute("return window.__presses"), [
          "Stop Survival",
          "Play Survival",
        ]);
        assert.ok(
          await session.execute(launchButton("Play Survival")),
          "the game is not started again",
        );
        await shoot(session, "double-click-stop");
        const [instance] = (await session.call("instances")).value;
        const status = await session.call("status", { id: instance.id });
        assert.ok(
          !["preparing", "running"].includes(status.value.phase),
          status.value.phase,
        );
      }),
    ),
  );
});
