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
