// The launcher's page lives in a web process of its own, which can end without the launcher:
// a crash in the system's GL driver, or too much memory. The window then loads its page again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { attach } from "./webdriver.mjs";
import {
  addAccount,
  descendants,
  eventually,
  pressSignIn,
  signedInAs,
  webProcesses,
  withLauncher,
  withServices,
} from "./launcher.mjs";

const launcherOf = (session) =>
  descendants(session.driver.pid).find(({ name }) =>
    name.startsWith("orvane-desktop"),
  );

/** What process `pid` was started with for the variable `name`; undefined when unset. */
function environmentOf(pid, name) {
  return readFileSync(`/proc/${pid}/environ`, "utf8")
    .split("\0")
    .find((entry) => entry.startsWith(`${name}=`))
    ?.slice(name.length + 1);
}

test("a killed web process is replaced, and the window shows its route again and answers", async () => {
  await withServices({}, async (services) => {
    await withLauncher({ services }, async (session) => {
      await session.execute("location.hash = '#/appearance'");
      await session.untilText("Appearance", { within: "main" });
      const launcher = launcherOf(session);
      const killed = webProcesses(launcher.pid).map(({ pid }) => pid);
      assert.ok(killed.length > 0);
      for (const pid of killed) process.kill(pid, "SIGKILL");

      await eventually(
        () =>
          webProcesses(launcher.pid).some(({ pid }) => !killed.includes(pid)),
        "a new web process",
      );
      // The driver has ended the session with the page's first process.
      const again = await attach(launcher.pid);
      try {
        await again.until(
          "return !document.getElementById('startup-screen') && location.hash === '#/appearance'",
          { what: "the appearance view again", timeout: 40000 },
        );
        // The new page's bridge still holds the window's token.
        assert.equal((await again.call("account_state")).ok, true);
        await again.click("button", "Create an instance");
        await again.until(
          "return document.querySelector('input[placeholder=\"e.g. Survival\"]')",
          { what: "the create dialog" },
        );
      } finally {
        await again.end();
      }
    });
  });
});

test("a sign-in window whose web process was killed shows the sign-in page again, where the sign-in goes on", async () => {
  await withServices({ player: "Alex" }, async (services) => {
    await services.ask("wait_for_player on");
    await withLauncher({ services }, async (session) => {
      const launcher = launcherOf(session);
      const launcherPages = webProcesses(launcher.pid).map(({ pid }) => pid);
      // The sign-in page as shown, not as answered by the player's press.
      const shown = async () =>
        (await services.ask("requests login.live.com /oauth20_authorize.srf")).filter(
          (page) => !/confirm=1/.test(page.query),
        ).length;
      await addAccount(session);
      await eventually(async () => (await shown()) === 1, "the sign-in page");
      const signInPages = webProcesses(launcher.pid)
        .map(({ pid }) => pid)
        .filter((pid) => !launcherPages.includes(pid));
      assert.ok(signInPages.length > 0);
      for (const pid of signInPages) process.kill(pid, "SIGKILL");

      await eventually(async () => (await shown()) === 2, "the sign-in page again");
      await pressSignIn();
      await signedInAs(session, "Alex");
    });
  });
});

test("the web processes paint without GPU painting threads unless the player chose a number", async () => {
  const painting = "WEBKIT_SKIA_GPU_PAINTING_THREADS";
  for (const [chosen, expected] of [
    [undefined, "0"],
    ["2", "2"],
  ]) {
    await withLauncher({ env: { [painting]: chosen } }, async (session) => {
      const [web] = webProcesses(launcherOf(session).pid);
      assert.equal(environmentOf(web.pid, painting), expected, `chosen ${chosen}`);
    });
  }
});
