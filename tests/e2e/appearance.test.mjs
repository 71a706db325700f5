// The wardrobe, the screenshots gallery and the launcher settings in the real window, over the
// real core: what a player does there, and that it survives a restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  freshDataDir,
  openStorageReport,
  shoot,
  withLauncher,
} from "./launcher.mjs";
import { choose, offerNotASkin } from "./skins.mjs";
import { png } from "./png.mjs";

const go = (session, route) =>
  session.execute(`location.hash = ${JSON.stringify(`#${route}`)}`);
const text = (session) => session.execute("return document.body.innerText");

test("a skin added in the wardrobe is still in the library after a restart", async () => {
  const dataDir = freshDataDir();
  await withLauncher({ dataDir }, async (session) => {
    await go(session, "/skin");
    await session.until("return document.querySelector('.wardrobe-page')", {
      what: "wardrobe",
    });
    await shoot(session, "wardrobe-signed-out");
    await session.clickButton("Add skin");
    await session.until(
      "return document.querySelector('.skin-form input[type=file]')",
      {
        what: "the skin form",
      },
    );

    // A file that is no skin is refused with its message, and nothing is added.
    await offerNotASkin(session);
    await shoot(session, "wardrobe-not-a-skin");

    const skin = png(64, 64, (x, y) => [x * 4, y * 4, 160]);
    await choose(session, ".skin-form input[type=file]", "Harbour.png", skin);
    await session.until(
      "return document.querySelector('.skin-form input:not([type=file])')?.value",
      {
        what: "the name taken from the file",
      },
    );
    await session.execute(
      "document.querySelector('.skin-form button[type=submit]').click()",
    );
    await session.until(
      "return [...document.querySelectorAll('.wardrobe-skin-card')].some((card) => card.textContent.includes('Harbour'))",
      { what: "the saved skin in the library" },
    );
    await shoot(session, "wardrobe-saved");
  });

  await withLauncher({ dataDir }, async (session) => {
    await go(session, "/skin");
    await session.until(
      "return [...document.querySelectorAll('.wardrobe-skin-card')].some((card) => card.textContent.includes('Harbour'))",
      { what: "the saved skin after a restart" },
    );
  });
});

test("the player browses screenshots and moves one to the trash", async () => {
  await withLauncher({}, async (session) => {
    const created = await session.call("create_instance", {
      name: "Survival",
      gameVersion: "1.21.4",
    });
    assert.equal(created.ok, true, JSON.stringify(created.value));
    const folder = join(created.value.directory, "screenshots");
    mkdirSync(folder, { recursive: true });
    const names = [
      "2024-05-01_13.45.10.png",
      "2024-05-02_09.00.00.png",
      "2024-05-03_21.30.05.png",
    ];
    names.forEach((name, index) =>
      writeFileSync(
        join(folder, name),
        png(320, 180, (x, y) => [x % 256, (y * (index + 1)) % 256, 90]),
      ),
    );

    // ":" and "\" are ordinary characters of a file name that a player may copy in.
    const odd = "Base: north\\gate.png";
    writeFileSync(
      join(folder, odd),
      png(160, 90, () => [40, 120, 200]),
    );

    await go(session, "/screenshots");
    const oddCard = `[...document.querySelectorAll('.screenshot-card')].find((card) => card.getAttribute('aria-label') === ${JSON.stringify(`View ${odd} from Survival`)})`;
    await session.until(
      `const image = ${oddCard}?.querySelector('img'); return image?.complete && image.naturalWidth > 0`,
      { what: "the thumbnail of a name with a colon and a backslash" },
    );
    await session.execute(
      `[...document.querySelectorAll('.screenshot-delete')].find((button) => button.getAttribute('aria-label') === ${JSON.stringify(`Delete ${odd} from Survival`)}).click()`,
    );
    await session.clickButton("Delete");
    await session.until(
      "return document.querySelectorAll('.screenshots-page button[aria-label^=\"View \"]').length === 3",
      {
        what: "three screenshot tiles",
      },
    );
    assert.deepEqual(readdirSync(folder).sort(), [...names].sort());
    await shoot(session, "screenshots-library");

    await session.execute(
      `document.querySelector('button[aria-label="View 2024-05-02_09.00.00.png from Survival"]').click()`,
    );
    await session.untilText("2 / 3", { what: "the viewer on the second shot" });
    await shoot(session, "screenshots-viewer");
    await session.execute(
      `document.querySelector('.screenshot-viewer button[aria-label="Delete screenshot"]').click()`,
    );
    await session.clickButton("Delete");
    await session.untilText("2 / 2", { what: "the viewer on the next shot" });
    assert.deepEqual(readdirSync(folder).sort(), [names[0], names[2]]);
    const trash = join(process.env.XDG_DATA_HOME ?? "", "Trash", "files");
    assert.ok(
      existsSync(trash) &&
        readdirSync(trash).some((name) => name.startsWith("2024-05-02")),
      "the screenshot is in the trash",
    );
  });
});

test("settings are applied, and discarded edits leave them as they were", async () => {
  const restoreSwitch = `[...document.querySelectorAll('[role=switch]')].find((element) => element.getAttribute('aria-label') === 'Restore launcher when Minecraft exits')`;
  await withLauncher({}, async (session) => {
    const before = (await session.call("launcher_settings")).value;
    await go(session, "/settings");
    await session.until(
      `return ${restoreSwitch} && !document.querySelector('.settings-fields').disabled`,
      {
        what: "the loaded settings",
      },
    );
    await shoot(session, "settings");
    await session.execute(`${restoreSwitch}.click()`);
    await session.untilText("Unsaved changes", { what: "the unsaved mark" });
    await session.clickButton("Apply changes");
    await session.untilText("Changes saved.", { what: "the saved settings" });
    const applied = (await session.call("launcher_settings")).value;
    assert.equal(applied.restoreOnExit, !before.restoreOnExit);

    await session.execute(`${restoreSwitch}.click()`);
    await session.execute(
      `document.querySelector('.close-button[aria-label="Close settings"]').click()`,
    );
    await session.untilText("Discard unsaved changes?", {
      what: "the discard confirmation",
    });
    await shoot(session, "settings-discard");
    await session.clickButton("Discard changes");
    await session.until(
      "return !document.querySelector('.launcher-settings-dialog')",
      {
        what: "the closed dialog",
      },
    );
    assert.equal(
      (await session.call("launcher_settings")).value.restoreOnExit,
      applied.restoreOnExit,
    );
    assert.match(await text(session), /Friends/);
  });
});

test("the storage report lists what the launcher keeps, and has nothing to clean on a new drive", async () => {
  await withLauncher({}, async (session) => {
    const created = await session.call("create_instance", {
      name: "Survival",
      gameVersion: "1.21.4",
    });
    assert.equal(created.ok, true, JSON.stringify(created.value));
    writeFileSync(
      join(created.value.directory, "options.txt"),
      "x".repeat(50_000),
    );
    await openStorageReport(session);
    await shoot(session, "settings-storage");
    const table = await session.execute(
      "return document.querySelector('.storage-instances').innerText",
    );
    assert.match(table, /Survival/);
    const report = (await session.call("storage_usage")).value;
    assert.equal(report.archives.candidates.length, 0);
    assert.equal(
      await session.execute(
        "return [...document.querySelectorAll('.storage-settings button')].filter((b) => /^Clear/.test(b.textContent)).every((b) => b.disabled)",
      ),
      true,
    );
  });
});
