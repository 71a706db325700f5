// The start of the launcher: a first start on a data directory that does not exist yet, and a
// start that cannot open the core, which shows the start-up error and ends with code 1 once the
// player dismisses it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { freshDataDir, pressKey, withLauncher } from "./launcher.mjs";

const binary = process.env.ORVANE_E2E_BINARY;

/** Starts the launcher on `dataDir` without WebDriver; resolves to its exit code and stderr. */
function launch(dataDir) {
  const child = spawn(binary, [], {
    env: { ...process.env, ORVANE_DATA_DIR: dataDir },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) =>
    child.on("exit", (code) => resolve({ code, stderr })),
  );
  return { child, ended };
}

/** The X windows of process `pid`, newest last. */
function windowsOf(pid) {
  try {
    return execFileSync(
      "xdotool",
      ["search", "--pid", String(pid), "--name", "Project Orvane"],
      {
        encoding: "utf8",
      },
    )
      .trim()
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // none yet
  }
}

/** Presses Return in each window of the process until it ends: its dialog has one button. */
async function dismissStartupError(child, ended) {
  let exited = false;
  ended.then(() => (exited = true));
  const deadline = Date.now() + 20000;
  while (!exited && Date.now() < deadline) {
    for (const window of windowsOf(child.pid)) pressKey(window, "Return");
    await delay(250);
  }
}

async function expectStartupError(dataDir, cause) {
  const { child, ended } = launch(dataDir);
  await dismissStartupError(child, ended);
  const { code, stderr } = await ended;
  assert.equal(code, 1);
  assert.match(stderr, new RegExp(`Project Orvane startup failed: .*${cause}`));
}

test("a second launcher on the same data directory reports the start-up error", async () => {
  const dataDir = freshDataDir();
  await withLauncher({ dataDir }, () =>
    expectStartupError(
      dataDir,
      "Another Project Orvane process is using this data directory",
    ),
  );
});

test("a damaged instance library reports the start-up error", async () => {
  const dataDir = freshDataDir();
  writeFileSync(join(dataDir, "instances.json"), "{ not json");
  await expectStartupError(dataDir, "Could not read the instance library");
});

test("a data directory given as a relative path that does not exist yet opens on the first start and the next", async () => {
  const cwd = freshDataDir();
  try {
    await withLauncher({ dataDir: "a/b/c", cwd }, async (session) => {
      const created = await session.call("create_instance", {
        name: "First",
        gameVersion: "1.21.4",
      });
      assert.equal(created.ok, true, JSON.stringify(created));
    });
    await withLauncher({ dataDir: "a/b/c", cwd }, async (session) => {
      const instances = (await session.call("instances")).value;
      assert.deepEqual(
        instances.map((instance) => instance.name),
        ["First"],
      );
    });
    for (const file of ["instances.json", "launcher.lock", "webview"])
      assert.ok(existsSync(join(cwd, "a/b/c", file)), file);
  } finally {
    rmSync(cwd, { recursive: true, force: true, maxRetries: 5 });
  }
});
