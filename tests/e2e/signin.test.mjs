// Adding a Microsoft account through the real sign-in window, over the strict stand-in of the
// Microsoft services: what the window loads, keeps and reaches, and cancelling at every stage.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { setTimeout as delay } from "node:timers/promises";
import { rmSync } from "node:fs";
import {
  addAccount,
  eventually,
  freshDataDir,
  pressSignIn,
  shoot,
  signedInAs,
  signInTitle,
  windowsTitled,
  withLauncher,
  withServices,
} from "./launcher.mjs";

const login = "login.live.com";

const withSignIn = (work) =>
  withServices({ player: "Alex" }, (services) =>
    withLauncher({ services }, (session) => work(session, services)),
  );

const signInWindowGone = () =>
  eventually(
    () => windowsTitled(signInTitle).length === 0,
    "the sign-in window to close",
  );

/** What the page's account controls show once the launcher has settled. */
function toolbarAccount(session) {
  return session.execute(
    "return document.querySelector('button.toolbar-account')?.getAttribute('aria-label')",
  );
}

test("the sign-in window signs in without loading the redirect and keeps nothing for the next", async () => {
  await withSignIn(async (session, services) => {
    await services.ask("wait_for_player on");
    await addAccount(session);
    await pressSignIn();
    await signedInAs(session, "Alex");
    await signInWindowGone();

    // The page saw no bridge and could not reach the launcher's scheme.
    const probes = await eventually(async () => {
      const found = await services.ask(`requests ${login} /probe`);
      return found.length > 0 ? found : null;
    }, "the page's report");
    assert.deepEqual(
      probes.map((probe) => probe.query),
      ["bridge=absent&fetch=refused"],
    );

    // A second account: its window starts without the first visit's cookie, which the first
    // window itself did send back.
    await services.ask("at_keyboard Alex");
    await addAccount(session);
    await pressSignIn();
    await signedInAs(session, "Alex");
    const pages = await services.ask(
      `requests ${login} /oauth20_authorize.srf`,
    );
    const shown = pages.filter((page) => !/confirm=1/.test(page.query));
    const pressed = pages.filter((page) => /confirm=1/.test(page.query));
    assert.deepEqual(
      shown.map((page) => page.cookie),
      ["", ""],
      JSON.stringify(pages),
    );
    assert.ok(pressed.length >= 2, JSON.stringify(pages));
    for (const page of pressed) assert.match(page.cookie, /MSPVisit=1/);
    assert.deepEqual(
      await services.ask(`requests ${login} /oauth20_desktop.srf`),
      [],
    );
  });
});

test("a sign-in cancelled at any stage adds nothing and the next one still works", async () => {
  await withSignIn(async (session, services) => {
    const cancel = () => session.click("button", "Cancel adding account");
    const assertSignedOut = async () => {
      await eventually(
        async () => (await toolbarAccount(session)) === "Account menu",
        "the signed-out toolbar",
      );
      const state = await session.call("account_state");
      assert.equal(
        state.value.account ?? null,
        null,
        JSON.stringify(state.value),
      );
    };

    // While the sign-in is being prepared, before any window.
    await services.ask("delay_next sisu.xboxlive.com /authenticate 3000");
    await addAccount(session);
    await delay(500);
    await cancel();
    await delay(3500);
    assert.deepEqual(windowsTitled(signInTitle), []);
    await assertSignedOut();

    // While the window waits for the player.
    await services.ask("wait_for_player on");
    await addAccount(session);
    await eventually(
      () => windowsTitled(signInTitle).length === 1,
      "the sign-in window",
    );
    await cancel();
    await signInWindowGone();
    await assertSignedOut();

    // The player closes the window.
    await addAccount(session);
    const [window] = await eventually(() => {
      const found = windowsTitled(signInTitle);
      return found.length === 1 ? found : null;
    }, "the sign-in window");
    execFileSync("xdotool", [
      "windowactivate",
      "--sync",
      window,
      "key",
      "alt+F4",
    ]);
    await signInWindowGone();
    await eventually(
      () =>
        session.execute(
          "return !document.querySelector('.account-dialog')?.checkVisibility()",
        ),
      "the dialog to close with the window",
    );
    await assertSignedOut();

    // After the player signed in, while the launcher finishes with the services.
    await services.ask(`delay_next ${login} /oauth20_token.srf 3000`);
    await addAccount(session);
    await pressSignIn();
    await signInWindowGone();
    await cancel();
    await delay(3500);
    await assertSignedOut();

    // None of it stands in the way of the next sign-in.
    await addAccount(session);
    await pressSignIn();
    await signedInAs(session, "Alex");
  });
});

/** Chooses `name` in the toolbar's account menu once it reads `shown` there, pictured as
 * `picture`; resolves once the menu has closed. */
async function chooseAccount(session, { name, shown, picture }) {
  await session.click("button.toolbar-account");
  await session.untilText(shown, { within: ".account-menu" });
  await shoot(session, picture);
  await session.click(".account-menu .account-choice", name);
  await session.until("return !document.querySelector('.account-menu')", {
    what: "the account menu to close",
  });
}

test("choosing an account in the account menu closes it, and one that must sign in again signs in", async () => {
  const dataDir = freshDataDir();
  try {
    await withServices(
      { player: "Alex", others: ["Steve"] },
      async (services) => {
        // Each sign-in waits for its button: it is seen to open.
        await services.ask("wait_for_player on");
        await withLauncher({ services, dataDir }, async (session) => {
          await addAccount(session);
          await pressSignIn();
          await signedInAs(session, "Alex");
        });

        // The saved sign-in is refused after a restart: the account must sign in again.
        await services.ask("revoke Alex");
        await withLauncher({ services, dataDir }, async (session) => {
          await chooseAccount(session, {
            name: "Alex",
            shown: "AlexSign in again",
            picture: "account-menu-sign-in-again",
          });
          await pressSignIn();
          await session.until(
            "return document.querySelector('button.toolbar-account')?.dataset.readiness === 'ready'",
            { what: "Alex signed in again", timeout: 30000 },
          );

          // An account signed in this session is switched to at once.
          await services.ask("at_keyboard Steve");
          await addAccount(session);
          await pressSignIn();
          await signedInAs(session, "Steve");
          await chooseAccount(session, {
            name: "Alex",
            shown: "Steve",
            picture: "account-menu-two-accounts",
          });
          await signedInAs(session, "Alex");
        });
      },
    );
  } finally {
    rmSync(dataDir, { recursive: true, force: true, maxRetries: 5 });
  }
});
