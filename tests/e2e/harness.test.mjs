// The harness itself: a failed test says what became of the launcher, a driver takes no other
// program's answer for its own, and a test desktop leaves nothing behind.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import {
  existsSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import {
  descendants,
  eventually,
  freshDataDir,
  withLauncher,
} from "./launcher.mjs";
import { kernelFaults, running, startDriver } from "./webdriver.mjs";

/** The message of the failure that `withLauncher` reports once `work` has failed. */
async function failureOf(options, work) {
  const error = await withLauncher(options, work).then(
    () => assert.fail("the test did not fail"),
    (error) => error,
  );
  return error.message;
}

test("a failed test's message says which of the launcher's processes still run and what the launcher printed in that test", async () => {
  const broken = freshDataDir();
  writeFileSync(join(broken, "instances.json"), "{ not json");
  const unstarted = await failureOf({ dataDir: broken }, () => {}).finally(() =>
    rmSync(broken, { recursive: true, force: true }),
  );
  assert.match(unstarted, /the launcher \(process \d+\): (running|ended)/);
  assert.match(unstarted, /Project Orvane startup failed: /);

  const crashed = await failureOf({}, async (session) => {
    const [web] = descendants(session.driver.pid).filter(({ name }) =>
      "WebKitWebProcess".startsWith(name),
    );
    process.kill(web.pid, "SIGKILL");
    await eventually(() => !running(web.pid), "the web process to end");
    await session.execute("return 1");
    assert.fail("the page answered after its web process had ended");
  });
  assert.match(crashed, /the launcher \(process \d+\): running/);
  assert.match(crashed, /its web process \(process \d+\): ended/);
  assert.match(crashed, /its network process \(process \d+\): (running|ended)/);
  assert.match(crashed, /kernel: /);
  assert.doesNotMatch(crashed, /startup failed/, "the last test's output");
});

test("the kernel's lines about a process that faulted or was killed are taken from the test's start on", () => {
  const log = [
    "[  100.000000] SkiaGPUWorker[29656]: segfault at 7f3255a7c000 ip 00007f3401ee0219 error 4 in swrast_dri.so",
    "[  199.500000] WebKitWebProces[311]: segfault at 0 ip 0000 sp 0000 error 6 in libc.so.6",
    "[  200.100000] traps: java[4242] general protection fault ip:7f00 sp:7ffd error:0",
    "[  201.000000] Out of memory: Killed process 5151 (WebKitWebProces) total-vm:9000kB",
    "[  202.000000] EXT4-fs (vda): mounted filesystem r/w without journal",
    "[  203.000000] usb 1-1: new high-speed USB device number 2",
  ].join("\n");
  assert.deepEqual(
    kernelFaults(log, 200.5).map((line) => line.match(/\] (\S+)/)[1]),
    ["WebKitWebProces[311]:", "traps:", "Out"],
  );
  assert.deepEqual(kernelFaults(log, 300), []);
});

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
