// The wardrobe, the screenshots gallery and the launcher settings in the real window, over the
// real core: what a player does there, and that it survives a restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { deflateSync } from "node:zlib";
import { start } from "./webdriver.mjs";

const binary = process.env.ORVANE_E2E_BINARY;
// Set to a folder to keep a picture of every view the test passes through.
const pictures = process.env.ORVANE_E2E_PICTURES;

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
/** A PNG of one colour per row band, `width` × `height`. */
function png(width, height, colour) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 4);
    for (let x = 0; x < width; x++) row.set([...colour(x, y), 255], 1 + x * 4);
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

async function launch(dataDir) {
  const session = await start({ binary, env: { ORVANE_DATA_DIR: dataDir } });
  await session.until("return window.__ORVANE__ !== undefined", {
    what: "the bridge",
  });
  await session.until("return !document.getElementById('startup-screen')", {
    what: "the interface",
  });
  return session;
}

async function stop(session) {
  await session.end();
}

async function picture(session, name) {
  if (!pictures) return;
  mkdirSync(pictures, { recursive: true });
  await delay(600);
  writeFileSync(join(pictures, `${name}.png`), await session.screenshot());
}

const go = (session, route) =>
  session.execute(`location.hash = ${JSON.stringify(`#${route}`)}`);
const text = (session) => session.execute("return document.body.innerText");

/** Hands `bytes` to the page's file input as the file chooser would, named `name`. */
function choose(session, selector, name, bytes) {
  return session.execute(
    `const [selector, name, bytes] = arguments;
     const input = document.querySelector(selector);
     const transfer = new DataTransfer();
     transfer.items.add(new File([new Uint8Array(bytes)], name, { type: "image/png" }));
     input.files = transfer.files;
     input.dispatchEvent(new Event("change", { bubbles: true }));
     return true;`,
    [selector, name, [...bytes]],
  );
}

test("a skin added in the wardrobe is still in the library after a restart", async () => {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-data-"));
  let session = await launch(dataDir);
  try {
    await go(session, "/skin");
    await session.until("return document.querySelector('.wardrobe-page')", {
      what: "wardrobe",
    });
    await picture(session, "wardrobe-signed-out");
    await session.clickButton("Add skin");
    await session.until(
      "return document.querySelector('.skin-form input[type=file]')",
      {
        what: "the skin form",
      },
    );

    // A file that is no skin is refused with its message, and nothing is added.
    await choose(
      session,
      ".skin-form input[type=file]",
      "notes.png",
      Buffer.from("GIF89a..."),
    );
    await session.until(
      "return document.body.innerText.includes('Choose a 64 × 64 or 64 × 32 Minecraft skin PNG.')",
      { what: "the refusal of a file that is no skin" },
    );
    await picture(session, "wardrobe-not-a-skin");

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
    await picture(session, "wardrobe-saved");
  } finally {
    await stop(session);
  }

  session = await launch(dataDir);
  try {
    await go(session, "/skin");
    await session.until(
      "return [...document.querySelectorAll('.wardrobe-skin-card')].some((card) => card.textContent.includes('Harbour'))",
      { what: "the saved skin after a restart" },
    );
  } finally {
    await stop(session);
  }
});

test("the player browses screenshots and moves one to the trash", async () => {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-data-"));
  const session = await launch(dataDir);
  try {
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

    await go(session, "/screenshots");
    await session.until(
      "return document.querySelectorAll('.screenshots-page button[aria-label^=\"View \"]').length === 3",
      {
        what: "three screenshot tiles",
      },
    );
    await picture(session, "screenshots-library");

    await session.execute(
      `document.querySelector('button[aria-label="View 2024-05-02_09.00.00.png from Survival"]').click()`,
    );
    await session.until("return document.body.innerText.includes('2 / 3')", {
      what: "the viewer on the second shot",
    });
    await picture(session, "screenshots-viewer");
    await session.execute(
      `document.querySelector('.screenshot-viewer button[aria-label="Delete screenshot"]').click()`,
    );
    await session.clickButton("Delete");
    await session.until("return document.body.innerText.includes('2 / 2')", {
      what: "the viewer on the next shot",
    });
    assert.deepEqual(readdirSync(folder).sort(), [names[0], names[2]]);
    const trash = join(process.env.XDG_DATA_HOME ?? "", "Trash", "files");
    assert.ok(
      existsSync(trash) &&
        readdirSync(trash).some((name) => name.startsWith("2024-05-02")),
      "the screenshot is in the trash",
    );
  } finally {
    await stop(session);
  }
});

test("settings are applied, and discarded edits leave them as they were", async () => {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-data-"));
  const session = await launch(dataDir);
  const restoreSwitch = `[...document.querySelectorAll('[role=switch]')].find((element) => element.getAttribute('aria-label') === 'Restore launcher when Minecraft exits')`;
  try {
    const before = (await session.call("launcher_settings")).value;
    await go(session, "/settings");
    await session.until(
      `return ${restoreSwitch} && !document.querySelector('.settings-fields').disabled`,
      {
        what: "the loaded settings",
      },
    );
    await picture(session, "settings");
    await session.execute(`${restoreSwitch}.click()`);
    await session.until(
      "return document.body.innerText.includes('Unsaved changes')",
      {
        what: "the unsaved mark",
      },
    );
    await session.clickButton("Apply changes");
    await session.until(
      "return document.body.innerText.includes('Changes saved.')",
      {
        what: "the saved settings",
      },
    );
    const applied = (await session.call("launcher_settings")).value;
    assert.equal(applied.restoreOnExit, !before.restoreOnExit);

    await session.execute(`${restoreSwitch}.click()`);
    await session.execute(
      `document.querySelector('.close-button[aria-label="Close settings"]').click()`,
    );
    await session.until(
      "return document.body.innerText.includes('Discard unsaved changes?')",
      {
        what: "the discard confirmation",
      },
    );
    await picture(session, "settings-discard");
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
  } finally {
    await stop(session);
  }
});

test("the storage report lists what the launcher keeps, and has nothing to clean on a new drive", async () => {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-data-"));
  const session = await launch(dataDir);
  try {
    const created = await session.call("create_instance", {
      name: "Survival",
      gameVersion: "1.21.4",
    });
    assert.equal(created.ok, true, JSON.stringify(created.value));
    writeFileSync(
      join(created.value.directory, "options.txt"),
      "x".repeat(50_000),
    );
    await go(session, "/settings");
    await session.until(
      "return document.querySelector('[data-section=storage]')",
      {
        what: "the settings",
      },
    );
    await session.execute(
      "document.querySelector('[data-section=storage]').scrollIntoView()",
    );
    await session.until(
      "return document.querySelector('.storage-report-content[data-visible]')?.innerText.includes('Total used')",
      { what: "the storage report", timeout: 60000 },
    );
    await picture(session, "settings-storage");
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
  } finally {
    await stop(session);
  }
});
