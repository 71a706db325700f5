// The harness itself: a driver takes no other program's answer for its own, and a test desktop
// leaves nothing behind.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { createInterface } from "node:readline";
import { startDriver } from "./webdriver.mjs";

test("a driver takes no other program's answer on its port for its own", async () => {
  const other = createServer((request, response) => {
    response.setHeader("Content-Type", "application/json");
    response.end(JSON.stringify({ value: { ready: true, message: "" } }));
  });
  await new Promise((resolve) => other.listen(0, "127.0.0.1", resolve));
  const { port } = other.address();
  try {
    const outcome = await startDriver({ port, env: {} }).then(
      ({ driver }) => {
        driver.kill();
        return "the driver took the other's answer";
      },
      (error) => error.message,
    );
    assert.equal(outcome, `WebKitWebDriver ended at start, on port ${port}`);
  } finally {
    other.close();
  }
});

/** The processes whose environment names folder `folder`, as every program of a test desktop's
 * does through HOME. */
function processesIn(folder) {
  const mark = `HOME=${folder}/home\0`;
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .filter((pid) => {
      try {
        return `${readFileSync(`/proc/${pid}/environ`, "latin1")}\0`.includes(
          mark,
        );
      } catch {
        return false; // ended, or not ours to read
      }
    });
}

test("every process of a test desktop ends with it, and its folder goes", async (t) => {
  const endings = [
    {
      how: "its command fails",
      end: (desktop) => desktop.stdin.end("\n"),
      code: 1,
    },
    { how: "it is interrupted", end: (desktop) => desktop.kill("SIGTERM") },
  ];
  for (const { how, end, code } of endings) {
    await t.test(how, async () => {
      const desktop = spawn(
        "tests/e2e/with-desktop",
        ["bash", "-c", 'dirname "$HOME"; read -r _; exit 1'],
        { stdio: ["pipe", "pipe", "inherit"] },
      );
      const ended = new Promise((resolve) =>
        desktop.on("exit", (status, signal) => resolve(status ?? signal)),
      );
      const [folder] = await createInterface({ input: desktop.stdout })
        [Symbol.asyncIterator]()
        .next()
        .then(({ value }) => [value]);
      // The display, the bus, the window manager and the keyring.
      assert.ok(processesIn(folder).length >= 4, processesIn(folder).join(" "));
      end(desktop);
      const status = await ended;
      if (code !== undefined) assert.equal(status, code);
      assert.deepEqual(processesIn(folder), []);
      assert.equal(existsSync(folder), false, `${folder} is still there`);
    });
  }
});
