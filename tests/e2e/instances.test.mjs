// Instances through the real bridge of the launcher's window: what the page's own calls do.
import { test } from "node:test";
import assert from "node:assert/strict";
import { start } from "./webdriver.mjs";

const binary = process.env.ORVANE_E2E_BINARY;

/** Calls a native command from the page; resolves to {ok, value}. */
function call(session, name, args = {}) {
  return session.execute(
    `const [name, args] = arguments;
     return window.__ORVANE__.invoke(name, args).then(
       (value) => ({ ok: true, value }),
       (error) => ({ ok: false, value: error }));`,
    [name, args],
  );
}

async function withLauncher(work) {
  const session = await start({ binary });
  try {
    await session.until("return window.__ORVANE__ !== undefined", {
      what: "the bridge",
    });
    await work(session);
  } finally {
    await session.close().catch(() => {});
    session.driver.kill();
  }
}

test("an instance is created, listed, saved and deleted through the bridge", async () => {
  await withLauncher(async (session) => {
    const created = await call(session, "create_instance", {
      name: "Survival",
      gameVersion: "1.21.4",
    });
    assert.equal(created.ok, true, JSON.stringify(created.value));
    const instance = created.value;
    assert.equal(instance.name, "Survival");
    assert.equal(instance.game_version, "1.21.4");
    assert.match(instance.directory, new RegExp(`/games/${instance.id}$`));

    const listed = await call(session, "instances");
    assert.deepEqual(
      listed.value.map((each) => each.id),
      [instance.id],
    );

    const saved = await call(session, "save_instance", {
      instance: { ...instance, name: "Hardcore" },
    });
    assert.equal(saved.ok, true, JSON.stringify(saved.value));
    assert.equal(saved.value.name, "Hardcore");

    const status = await call(session, "status", { id: instance.id });
    assert.equal(status.value.phase, "idle");

    const refused = await call(session, "create_instance", {
      name: "   ",
      gameVersion: "1.21.4",
    });
    assert.deepEqual(refused, {
      ok: false,
      value: "Name must contain 1–120 characters",
    });

    assert.deepEqual(
      await call(session, "delete_instance", { id: instance.id }),
      { ok: true, value: null },
    );
    assert.deepEqual((await call(session, "instances")).value, []);
    const gone = await call(session, "open_log_window", { id: instance.id });
    assert.deepEqual(gone, { ok: false, value: "Instance no longer exists" });
  });
});
