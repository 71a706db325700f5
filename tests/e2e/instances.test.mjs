// Instances in the launcher's real window: what the player does and what the page's own calls
// answer, over the game's stand-in services.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { setTimeout as delay } from "node:timers/promises";
import {
  createInstance,
  fillCreateDialog,
  instancePageShows,
  renameShownInstance,
  shoot,
  withLauncher,
  withServices,
} from "./launcher.mjs";

const manifest = {
  latest: { release: "1.21.4", snapshot: "25w02a" },
  versions: [
    {
      id: "25w02a",
      type: "snapshot",
      url: "https://piston-meta.mojang.com/v1/25w02a.json",
      sha1: "aa",
    },
    {
      id: "1.21.4",
      type: "release",
      url: "https://piston-meta.mojang.com/v1/1.21.4.json",
      sha1: "bb",
    },
    {
      id: "1.20.1",
      type: "release",
      url: "https://piston-meta.mojang.com/v1/1.20.1.json",
      sha1: "cc",
    },
  ],
};

/** How many X windows have exactly this title, once the newest has had time to appear. */
async function windowsNamed(title) {
  const deadline = Date.now() + 10000;
  for (;;) {
    let found = [];
    try {
      const output = execFileSync(
        "xdotool",
        ["search", "--name", `^${title}$`],
        {
          encoding: "utf8",
        },
      );
      found = output.trim().split("\n").filter(Boolean);
    } catch {
      // none yet
    }
    if (found.length > 0 || Date.now() > deadline) return new Set(found).size;
    await delay(100);
  }
}

const names = async (session) =>
  (await session.call("instances")).value.map((each) => each.name).sort();

/** A launcher on a fresh data directory, reaching the stand-in services. */
const withGame = (work) =>
  withServices(
    {
      files: {
        "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json":
          manifest,
      },
    },
    (services) => withLauncher({ services }, work),
  );

test("the player creates an instance of the latest release from the home view", async () => {
  await withGame(async (session) => {
    await session.clickButton("Create an instance");
    await fillCreateDialog(session, "Survival", "1.21.4 (latest release)");

    const created = await session.until(
      `return window.__ORVANE__.invoke("instances", {}).then((list) => list.length ? list : null)`,
      { what: "the created instance" },
    );
    assert.equal(created.length, 1);
    assert.equal(created[0].name, "Survival");
    assert.equal(created[0].game_version, "1.21.4");
    await session.until(
      `return location.href.includes(${JSON.stringify(created[0].id)})`,
      {
        what: "the instance page",
      },
    );
  });
});

test("a double press on Create instance makes one instance", async () => {
  await withGame(async (session) => {
    await session.clickButton("Create an instance");
    await fillCreateDialog(session, "Survival", "1.21.4 (latest release)", {
      double: true,
    });
    await instancePageShows(session, "Survival");
    assert.deepEqual(await names(session), ["Survival"]);
  });
});

test("an instance is created, saved, polled and deleted through the bridge", async () => {
  await withGame(async (session) => {
    const versions = await session.call("game_versions");
    assert.deepEqual(
      versions.value.map((entry) => [entry.id, entry.kind]),
      [
        ["25w02a", "snapshot"],
        ["1.21.4", "release"],
        ["1.20.1", "release"],
      ],
    );

    const created = await session.call("create_instance", {
      name: "Survival",
      gameVersion: "1.20.1",
    });
    assert.equal(created.ok, true, JSON.stringify(created.value));
    const instance = created.value;
    assert.match(instance.directory, new RegExp(`/games/${instance.id}$`));

    const saved = await session.call("save_instance", {
      instance: { ...instance, name: "Hardcore" },
    });
    assert.equal(saved.ok, true, JSON.stringify(saved.value));
    assert.equal(saved.value.name, "Hardcore");
    assert.deepEqual(
      (await session.call("instances")).value.map((each) => each.name),
      ["Hardcore"],
    );

    // One log window per instance, however often it is asked for.
    for (let times = 0; times < 2; times++) {
      assert.deepEqual(
        await session.call("open_log_window", { id: instance.id }),
        {
          ok: true,
          value: null,
        },
      );
    }
    assert.equal(await windowsNamed("Hardcore — Logs · Project Orvane"), 1);

    const status = await session.call("status", { id: instance.id });
    assert.equal(status.value.phase, "idle");
    const refused = await session.call("create_instance", {
      name: "   ",
      gameVersion: "1.21.4",
    });
    assert.deepEqual(refused, {
      ok: false,
      value: "Name must contain 1–120 characters",
    });

    assert.deepEqual(
      await session.call("delete_instance", { id: instance.id }),
      {
        ok: true,
        value: null,
      },
    );
    assert.deepEqual((await session.call("instances")).value, []);
    const gone = await session.call("open_log_window", { id: instance.id });
    assert.deepEqual(gone, { ok: false, value: "Instance no longer exists" });
  });
});

test("the instance page follows the address to a new instance and through the history", async () => {
  await withGame(async (session) => {
    await createInstance(session, "First", "1.21.4");
    await instancePageShows(session, "First");

    // The rail's "+" creates another while the first one's page is open.
    await session.click(
      '.navigation-rail button[aria-label="Create an instance"]',
    );
    await fillCreateDialog(session, "Second", "1.21.4 (latest release)");
    await instancePageShows(session, "Second");
    await renameShownInstance(session, "Second renamed");
    assert.deepEqual(await names(session), ["First", "Second renamed"]);

    // Back and forward between the two pages.
    await session.execute("history.back()");
    await instancePageShows(session, "First");
    await session.execute("history.forward()");
    await instancePageShows(session, "Second renamed");
    await session.execute("history.back()");
    await instancePageShows(session, "First");
    await renameShownInstance(session, "First renamed");
    assert.deepEqual(await names(session), ["First renamed", "Second renamed"]);
    await shoot(session, "instance-renamed-after-history");
  });
});

const ENTER = "\uE007";
const ESCAPE = "\uE00C";
const TAB = "\uE004";
const END = "\uE010";

/** What holds focus, and whether the window draws its focus ring there: an outline, or a ring
 * laid over the control (a tile's, above its artwork). */
const focusShown = (session) =>
  session.execute(`const held = document.activeElement;
    const over = held && getComputedStyle(held, "::after");
    return {
      label: held?.getAttribute("aria-label") || held?.textContent.trim() || held?.tagName,
      keyboardMode: document.documentElement.dataset.keyboardNavigation === "true",
      ring: !!held && held !== document.body &&
        (getComputedStyle(held).outlineStyle === "solid" ||
          (over.content !== "none" && over.boxShadow.includes("inset"))),
    };`);

/** Takes the picture `shot` and checks that focus, on the control `label`, shows its ring in
 * keyboard mode. */
async function ringShownOn(session, label, shot) {
  // Focus moves once what held it has closed, which can be a while after the close began.
  await session.until(
    {
      script: `const held = document.activeElement;
        return (held?.getAttribute("aria-label") || held?.textContent.trim()) === arguments[0];`,
      args: [label],
    },
    { what: `focus on ${label}` },
  );
  await shoot(session, shot);
  assert.deepEqual(await focusShown(session), {
    label,
    keyboardMode: true,
    ring: true,
  });
}

/** Focuses the first element that matches `selector` and presses `key` there. */
async function pressOn(session, selector, key) {
  await session.until(
    {
      script: `const found = document.querySelector(arguments[0]);
        found?.focus();
        return found !== null && document.activeElement === found;`,
      args: [selector],
    },
    { what: selector },
  );
  await session.key(key);
}

test("focus that a key moves shows its ring, on a control that is still there", async () => {
  await withGame(async (session) => {
    for (const name of ["First", "Second"]) {
      await session.execute('location.hash = "#/"');
      await session.click(
        '.navigation-rail button[aria-label="Create an instance"]',
      );
      await fillCreateDialog(session, name, "1.21.4 (latest release)");
      await instancePageShows(session, name);
    }
    await session.execute('location.hash = "#/"');

    // A select's list closed by Escape hands focus back to its trigger, shown.
    await session.click(
      '.navigation-rail button[aria-label="Create an instance"]',
    );
    const trigger = await session.until(
      `const box = document.querySelector(".dialog [role=combobox]")?.getBoundingClientRect();
       return box && { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };`,
      { what: "the version select" },
    );
    await session.pressAt(trigger);
    await session.until(
      "return document.querySelector('.dialog [role=combobox][aria-expanded=true]')",
      { what: "the versions listed" },
    );
    await session.key(ESCAPE);
    await session.until(
      "return !document.querySelector('.dialog [role=combobox][aria-expanded=true]')",
      { what: "the list closed" },
    );
    await ringShownOn(
      session,
      "1.21.4 (latest release)",
      "focus-select-after-escape",
    );
    await session.key(ESCAPE);
    await session.until("return !document.querySelector('.dialog')", {
      what: "the create dialog closed",
    });

    // The delete dialog opened from a tile's menu by keyboard shows focus on Cancel; once the
    // instance has gone, focus is on the next tile.
    await pressOn(
      session,
      '.instance-tile button[aria-label="More actions for First"]',
      ENTER,
    );
    await session.until(
      "return document.activeElement?.closest('[role=menu]')",
      {
        what: "focus in the tile's menu",
      },
    );
    await session.key(END);
    await session.until(
      "return document.querySelector('[role=menuitem][data-highlighted]')?.textContent.includes('Delete')",
      { what: "Delete highlighted" },
    );
    await session.key(ENTER);
    await session.until("return document.querySelector('.dialog')", {
      what: "the delete dialog",
    });
    await session.until(
      "return document.activeElement?.textContent.trim() === 'Cancel'",
      { what: "focus on Cancel" },
    );
    await ringShownOn(session, "Cancel", "focus-delete-dialog-by-keyboard");
    await session.key(TAB);
    await session.key(ENTER);
    await session.until(
      `return ![...document.querySelectorAll(".instance-tile")].some((tile) =>
         tile.textContent.includes("First"))`,
      { what: "First gone" },
    );
    // Focus leaves the closing dialog for the next tile.
    await session.until(
      `const held = document.activeElement;
       return held !== document.body &&
         /Second/.test(held?.getAttribute("aria-label") || held?.textContent || "");`,
      { what: "focus on the next tile" },
    );
    await shoot(session, "focus-after-delete-by-keyboard");
    const after = await focusShown(session);
    assert.ok(after.ring, JSON.stringify(after));
    assert.deepEqual(await names(session), ["Second"]);
  });
});
