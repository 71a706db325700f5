// The wardrobe and friends of a signed-in player in the real window, over the real core and the
// stand-ins of the game services and the makers' friends service.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import {
  addAccount,
  freshDataDir,
  pressSignIn,
  shoot,
  signedInAs,
  withLauncher,
  withServices,
} from "./launcher.mjs";
import { choose, offerNotASkin } from "./skins.mjs";
import { png, readPng } from "./png.mjs";

const picture = (session, name) => shoot(session, name, { settle: 600 });

const FACE = [200, 40, 40];
const HAT = [40, 40, 220];
const BODY = [40, 160, 60];

/**
 * A skin `height` pixels tall whose face is red and whose hat covers the face's left half in
 * blue: a face cut from the wrong area of the texture shows neither.
 */
function skin(height) {
  return png(64, height, (x, y) => {
    if (y >= 8 && y < 16 && x >= 8 && x < 16) return FACE;
    if (y >= 8 && y < 16 && x >= 40 && x < 48)
      return x < 44 ? HAT : [0, 0, 0, 0];
    if (y < 8 && ((x >= 8 && x < 24) || (x >= 40 && x < 56)))
      return [0, 0, 0, 0];
    return BODY;
  });
}

const near = (pixel, colour) =>
  pixel.every((value, index) => Math.abs(value - colour[index]) < 40);

/**
 * Checks the face that the style sheet cuts out of `bytes` for an account avatar, as the window
 * shows it: the hat on the left half, the face on the right.
 */
async function assertFace(session, bytes, what) {
  const url = `data:image/png;base64,${bytes.toString("base64")}`;
  await session.execute(
    `const [url] = arguments;
     document.getElementById("face-probe")?.remove();
     const avatar = document.createElement("span");
     avatar.id = "face-probe";
     avatar.className = "account-avatar";
     avatar.style.backgroundImage = \`url("\${url}")\`;
     avatar.append(document.createElement("span"));
     avatar.firstChild.style.backgroundImage = avatar.style.backgroundImage;
     document.querySelector(".toolbar-actions").append(avatar);`,
    [url],
  );
  await delay(300);
  const box = await session.execute(
    "return document.getElementById('face-probe').getBoundingClientRect().toJSON()",
  );
  const shot = readPng(await session.screenshot());
  const row = Math.floor(box.top + box.height / 2);
  const left = shot.at(Math.floor(box.left + box.width / 4), row);
  const right = shot.at(Math.floor(box.left + (box.width * 3) / 4), row);
  assert.ok(
    near(left, HAT) && near(right, FACE),
    `${what}: ${left} | ${right}`,
  );
}

/** Saves a skin to the library through the wardrobe's form. */
async function addSkin(session, name, bytes) {
  await session.clickButton("Add skin");
  const input = ".skin-form input[type=file]";
  await session.until(
    `return document.querySelector(${JSON.stringify(input)})`,
    {
      what: "the skin form",
    },
  );
  await choose(session, input, `${name}.png`, bytes);
  await session.until(
    "return document.querySelector('.skin-form input:not([type=file])')?.value",
    { what: "the name taken from the file" },
  );
  await session.execute(
    "document.querySelector('.skin-form button[type=submit]').click()",
  );
  await session.until(
    `return document.querySelector('.wardrobe-skin-card[aria-label="Preview ${name}"]')`,
    { what: `${name} in the library` },
  );
}

const go = (session, route) =>
  session.execute(`location.hash = ${JSON.stringify(`#${route}`)}`);

async function signIn(session, name) {
  await addAccount(session);
  await pressSignIn();
  await signedInAs(session, name);
}

/** The account's profile as the core holds it. */
async function profile(session) {
  return (await session.call("account_state")).value.profile;
}

test("a skin and cape applied in the wardrobe are worn, and still there after a restart", async () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-capes-"));
  const cape = join(folder, "Migrator.png");
  writeFileSync(
    cape,
    png(64, 32, (x) => [x * 4, 90, 200]),
  );
  const dataDir = freshDataDir();
  await withServices({ player: "Alex", capes: [cape] }, async (services) => {
    await withLauncher({ services, dataDir }, async (session) => {
      await signIn(session, "Alex");
      await go(session, "/skin");
      await session.until(
        "return document.querySelector('.wardrobe-cape[aria-label=Migrator]')",
        {
          what: "the player's cape",
        },
      );
      await addSkin(session, "Harbour", skin(32));
      await addSkin(session, "Lantern", skin(64));
      await picture(session, "wardrobe-library");

      // A file that is no skin is refused in the form, and the library keeps what it had.
      await session.clickButton("Add skin");
      await offerNotASkin(session);
      await picture(session, "wardrobe-not-a-skin");
      await session.click(".skin-form-dialog button.close-button");
      await session.until("return !document.querySelector('.skin-form')", {
        what: "the closed form",
      });
      assert.equal(
        await session.execute(
          "return document.querySelectorAll('.wardrobe-skin-card').length",
        ),
        2,
      );

      // A save the game services refuse is reported, and the choice is still there to apply.
      await session.click('.wardrobe-skin-card[aria-label="Preview Harbour"]');
      await session.click(".wardrobe-cape[aria-label=Migrator]");
      await services.ask(
        "delay_next api.minecraftservices.com /minecraft/profile/skins 0",
      );
      await session.clickButton("Apply");
      await session.untilText("Couldn’t update appearance", {
        what: "the failed save",
      });
      await picture(session, "wardrobe-save-failed");
      assert.equal((await profile(session)).skin?.url ?? null, null);
      await session.until(
        "return document.querySelector('.wardrobe-skin-card[aria-label=\"Preview Harbour\"]')" +
          " && document.querySelector('.wardrobe-cape[aria-label=Migrator]')?.getAttribute('aria-pressed') === 'true'",
        { what: "the choice kept after the failure" },
      );
      await session.clickButton("Apply");
      await session.untilText("Appearance updated", {
        what: "the applied appearance",
      });
      const worn = await profile(session);
      assert.equal(worn.skin.model, "classic");
      assert.deepEqual(
        worn.capes.filter((held) => held.active).map((held) => held.name),
        ["Migrator"],
      );
      await session.until(
        "return document.querySelector('.wardrobe-skin-card[aria-label=\"Harbour, equipped\"]')",
        { what: "Harbour marked as worn" },
      );
      await picture(session, "wardrobe-applied");
    });

    await withLauncher({ services, dataDir }, async (session) => {
      // The saved account is restored without a sign-in window.
      await session.until(
        "return document.querySelector('button.toolbar-account')?.getAttribute('aria-label') === 'Account menu for Alex'",
        { what: "Alex restored", timeout: 90000 },
      );
      await go(session, "/skin");
      await session.until(
        "return document.querySelector('.wardrobe-skin-card[aria-label=\"Harbour, equipped\"]')" +
          " && document.querySelector('.wardrobe-skin-card[aria-label=\"Preview Lantern\"]')" +
          " && document.querySelector('.wardrobe-cape[aria-label=\"Migrator, equipped\"]')",
        { what: "the library and the worn skin and cape after a restart" },
      );
      await session.click('.wardrobe-skin-card[aria-label="Preview Lantern"]');
      await session.clickButton("Apply");
      await session.until(
        "return document.querySelector('.wardrobe-skin-card[aria-label=\"Lantern, equipped\"]')",
        { what: "Lantern worn" },
      );
    });
  });
});

test("an account avatar shows the face and hat of a 64 × 64 and a legacy 64 × 32 skin", async () => {
  await withLauncher({}, async (session) => {
    await assertFace(session, skin(64), "64 × 64");
    await assertFace(session, skin(32), "64 × 32");
  });
});

test("a friend request is sent by name, and one received is accepted", async () => {
  await withServices(
    { player: "Alex", others: ["Steve", "Carl"] },
    (services) =>
      withLauncher({ services }, async (session) => {
        await signIn(session, "Alex");
        await session.until(
          "return document.querySelector('.friends-list[aria-label=Friends]')",
          {
            what: "the friends roster",
          },
        );
        assert.equal(
          await session.execute(
            "return document.querySelector('.friends-list').innerText.trim()",
          ),
          "No friends or requests yet.",
        );
        await picture(session, "friends-empty");

        await session.click("button.friends-tool", "Add friend");
        await session.type("input[aria-label='Minecraft username']", "Steve");
        await session.click("button", "Send friend request to Steve");
        await session.until(
          "return document.querySelector('.friend-result-status')?.textContent === 'Pending'",
          { what: "the request pending" },
        );

        assert.deepEqual(await services.ask("friend_request Carl Alex"), true);
        // Back to the roster, read again as when the window comes back online.
        await session.click(".friends-toolbar button", "Close search");
        await session.execute("window.dispatchEvent(new Event('online'))");
        await session.until(
          "return document.querySelector('[aria-label=\"Steve, Request sent\"]') && document.querySelector('[aria-label=\"Carl, Incoming request\"]')",
          { what: "the sent and the received request in the roster" },
        );
        await picture(session, "friends-requests");
        await session.click(
          ".friend-roster-row button",
          "Accept request from Carl",
        );
        await session.until(
          "return document.querySelector('[aria-label=\"Carl, Offline\"]')",
          {
            what: "Carl as a friend",
          },
        );
        await picture(session, "friends-full");

        // The nameplate shows the player's presence and changes it.
        const description =
          "return document.querySelector('.profile-nameplate')?.getAttribute('aria-description')";
        assert.equal(await session.execute(description), "Online");
        await session.click("button.profile-nameplate");
        await session.click(".nameplate-status-trigger");
        await session.click(".nameplate-status-option", "Busy");
        await session.until(`return (() => { ${description} })() === "Busy"`, {
          what: "the busy status",
        });
      }),
  );
});
