// A chatty game's live log in the real window: every line reaches the page, and the page keeps
// only the lines in view.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  addAccount,
  createInstance,
  signedInAs,
  withLauncher,
  withServices,
} from "./launcher.mjs";

const lines = 50000;

test("50,000 streaming lines reach the live log, which keeps only the lines in view", async () => {
  const standins = { player: "Alex", game: "1.21", chatter: lines };
  await withServices(standins, (services) =>
    withLauncher({ services }, async (session) => {
      await addAccount(session);
      await signedInAs(session, "Alex");
      await createInstance(session, "Chatty", "1.21");
      await session.click("button", "Play Chatty");
      await session.click(".instance-tabs a", "Logs");
      await session.untilText("Opened world New World", {
        within: ".log-viewport",
        what: "the last line of the game in view",
        timeout: 120000,
      });
      const rendered = await session.execute(
        `return [...document.querySelectorAll(".log-entry")].map((entry) => entry.textContent)`,
      );
      assert.ok(
        rendered.length < 100,
        `${rendered.length} entries in the document`,
      );
      assert.ok(
        rendered.some((text) => text.includes(`Loaded chunk ${lines - 1} `)),
      );
      // Scrolled to the top, the first lines come back in place of the last.
      const top = await session.execute(`
        const viewport = document.querySelector(".log-viewport");
        viewport.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, bubbles: true }));
        viewport.scrollTop = 0;
        viewport.dispatchEvent(new Event("scroll"));
        return new Promise((resolve) => setTimeout(() => resolve(
          [...document.querySelectorAll(".log-entry")].map((entry) => entry.textContent)), 500));`);
      assert.ok(
        top.length < 100,
        `${top.length} entries in the document at the top`,
      );
      assert.ok(
        !top.some((text) => text.includes(`Loaded chunk ${lines - 1} `)),
      );
      await session.click("button", "Stop Chatty");
    }),
  );
});
