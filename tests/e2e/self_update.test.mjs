// Self-update of the real program: a copy of the end-to-end program downloads a later build,
// signed by the real minisign, keeps it across a restart, replaces itself and starts again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serveFiles } from "./standins.mjs";
import { eventually, withLauncher } from "./launcher.mjs";
import { running } from "./webdriver.mjs";

const binary = process.env.ORVANE_E2E_BINARY;
const nextBinary = process.env.ORVANE_E2E_NEXT_BINARY;
/** The version that the later build was made with. */
const nextVersion = "99.0.0";
const host = "service.orvane.invalid";
const channel = `https://${host}/channels/preview/latest.json`;
const packageUrl = `https://${host}/packages/orvane-desktop-${nextVersion}`;

/** Why the tests cannot run here, or false. */
function missing() {
  if (!existsSync(nextBinary ?? "")) return "the later build is not built";
  try {
    execFileSync("minisign", ["-v"], { stdio: "ignore" });
  } catch {
    return "minisign is not installed";
  }
  return false;
}
const skip = missing();

/** A minisign key pair of the real program, in `folder`. */
function keyPair(folder) {
  mkdirSync(folder, { recursive: true });
  const pub = join(folder, "key.pub");
  const sec = join(folder, "key.sec");
  execFileSync("minisign", ["-G", "-W", "-f", "-p", pub, "-s", sec], { stdio: "ignore" });
  return {
    publicKey: readFileSync(pub).toString("base64"),
    /** The signature of `bytes` as a release channel publishes it, signed as `version`. */
    sign(bytes, version) {
      const file = join(folder, "package");
      writeFileSync(file, bytes);
      const comment = `timestamp:1700000000\tfile:orvane-desktop\tversion:${version}`;
      execFileSync("minisign", ["-S", "-s", sec, "-m", file, "-t", comment], { stdio: "ignore" });
      return readFileSync(`${file}.minisig`).toString("base64");
    },
  };
}

function release(version, signature) {
  return {
    version: `v${version}`,
    notes: "Faster starts",
    pub_date: "2026-01-02T03:04:05Z",
    platforms: { "linux-x86_64": { url: packageUrl, signature } },
  };
}

/**
 * A copy of the program with its own data directory and key, served the later build signed by
 * that key, or `document` as the channel's release.
 */
async function installation(document) {
  const folder = mkdtempSync(join(tmpdir(), "orvane-update-"));
  const program = join(folder, "bin", "orvane-desktop-e2e");
  mkdirSync(join(folder, "bin"));
  copyFileSync(binary, program);
  chmodSync(program, 0o755);
  const keys = keyPair(join(folder, "keys"));
  const next = readFileSync(nextBinary);
  const services = await serveFiles({
    [channel]: document ?? release(nextVersion, keys.sign(next, nextVersion)),
    [packageUrl]: next,
  });
  const data = join(folder, "data");
  return {
    folder,
    program,
    keys,
    next,
    services,
    data,
    saved: join(data, "launcher-update"),
    env: { ...services.env, ORVANE_DATA_DIR: data, ORVANE_TEST_UPDATER_KEY: keys.publicKey },
    packageFetches: () => services.requests().filter((line) => line.includes(packageUrl)).length,
  };
}

/** Ends what runs the copy and the services, and removes their files: each holds a program. */
async function removeInstallation(setup) {
  await stopCopies(setup.program);
  await setup.services.stop();
  rmSync(setup.folder, { recursive: true, force: true });
}

const until = (check, what, timeout = 30000) => eventually(check, what, timeout);

/** The processes that run `program` (also after it was replaced on disk). */
function runningCopies(program) {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        return readlinkSync(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, "") === program;
      } catch {
        return false; // gone, or not ours to read
      }
    })
    .map(Number);
}

function windowsOf(pid) {
  try {
    const search = ["search", "--onlyvisible", "--pid", String(pid), "--name", "Project Orvane"];
    return execFileSync("xdotool", search, { encoding: "utf8" }).trim().split("\n").filter(Boolean);
  } catch {
    return []; // none yet
  }
}

/** Ends what runs the copy, by process id, and waits until it is gone: a copy whose main thread
 * has ended no longer names its program file, but it holds the data directory until its last
 * thread has ended. */
async function stopCopies(program) {
  const copies = runningCopies(program);
  for (const pid of copies) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {
      // ended meanwhile
    }
  }
  await until(
    () => runningCopies(program).length === 0 && !copies.some(running),
    "the program to end",
  );
}

/** Runs `work` with the copy's window under WebDriver, then closes it. */
async function withWindow(setup, work) {
  try {
    return await withLauncher(
      { binary: setup.program, dataDir: setup.data, env: setup.env },
      work,
    );
  } finally {
    await stopCopies(setup.program);
  }
}

/** Starts the copy as a player would, without WebDriver. */
function launch(setup) {
  const child = spawn(setup.program, [], {
    env: { ...process.env, ...setup.env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  return { child, stderr: () => stderr };
}

/** What process `pid` shows now: "ended", "running <file>" while it runs another file, "no
 * window", "a window of other bytes" when the program file holds other bytes than `bytes`, or
 * "shown". The program file is read only once a window is there: it is large, and the program
 * may be writing it. */
function shownState(setup, pid, bytes) {
  let exe;
  try {
    exe = readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return "ended";
  }
  if (exe !== setup.program) return `running ${exe}`;
  if (windowsOf(pid).length === 0) return "no window";
  return readFileSync(setup.program).equals(bytes) ? "shown" : "a window of other bytes";
}

/** Waits until the program that `run` started shows its window while running the program file
 * `bytes`; a failure tells what it showed last and what the program wrote to its error output. */
async function runsWithWindow(setup, run, bytes) {
  let seen = "nothing";
  try {
    await until(() => {
      seen = shownState(setup, run.child.pid, bytes);
      if (seen === "ended") throw new Error("the program ended");
      return seen === "shown";
    }, "the program's window");
  } catch (error) {
    error.message += ` (last seen: ${seen}; error output: ${run.stderr() || "none"})`;
    throw error;
  }
}

async function status(session) {
  return (await session.call("launcher_update_status")).value;
}

/** Checks at once and waits for the package to be downloaded, verified and saved. */
async function downloadUpdate(setup) {
  await withWindow(setup, async (session) => {
    await session.call("check_launcher_update", { force: true });
    const view = await until(async () => {
      const view = await status(session);
      return view.phase === "ready" && view;
    }, "a ready update");
    assert.equal(view.version, nextVersion);
    assert.equal(view.downloaded, setup.next.length);
  });
  assert.ok(existsSync(join(setup.saved, "pending.json")), "saved for the next start");
}

function receipt(setup) {
  return JSON.parse(readFileSync(join(setup.saved, "pending.json"), "utf8"));
}

test(
  "a downloaded update is kept across a restart, installed without fetching it again, and the new program starts",
  { skip },
  async () => {
    const setup = await installation();
    try {
      await downloadUpdate(setup);
      assert.equal(setup.packageFetches(), 1);

      const run = launch(setup);
      await runsWithWindow(setup, run, setup.next);
      // The start-up error has a window of the same title: the new program must not show it.
      assert.doesNotMatch(run.stderr(), /startup failed|Could not restart/);
      assert.equal(setup.packageFetches(), 1, "the saved package is installed");
      assert.ok(!existsSync(join(setup.saved, "pending.json")), "removed after the install");
      await stopCopies(setup.program);

      const view = await withWindow(setup, (session) => status(session));
      assert.equal(view.currentVersion, nextVersion);
    } finally {
      await removeInstallation(setup);
    }
  },
);

test(
  "the player downloads an update from the toolbar's notice, and it waits for the restart",
  { skip },
  async () => {
    const setup = await installation();
    try {
      // Downloads wait for the player, as after turning automatic downloads off.
      mkdirSync(setup.data, { recursive: true });
      writeFileSync(
        join(setup.data, "launcher-settings.json"),
        JSON.stringify({ automaticUpdateDownloads: false }),
      );
      await withWindow(setup, async (session) => {
        await session.until("return document.querySelector('.launcher-update-trigger')", {
          what: "the update notice in the toolbar",
          timeout: 60000,
        });
        assert.equal(setup.packageFetches(), 0);
        await session.click(".launcher-update-trigger");
        await session.click(".update-notice-action", "Download update");
        await session.untilText("Restart to update", {
          within: ".update-notice-action",
          what: "the downloaded update",
          timeout: 60000,
        });
        assert.equal((await status(session)).version, nextVersion);
      });
      assert.equal(setup.packageFetches(), 1);
      assert.ok(existsSync(join(setup.saved, "pending.json")), "saved for the next start");
    } finally {
      await removeInstallation(setup);
    }
  },
);

test(
  "a flipped byte, another key, another signed version or an older release is never installed",
  { skip },
  async () => {
    // The window's own first check finds the older release too, so that only these checks run.
    const older = release("0.0.9", "unused");
    const setup = await installation(older);
    const original = readFileSync(setup.program);
    const stranger = keyPair(join(setup.folder, "stranger"));
    const flipped = Buffer.from(setup.next);
    flipped[flipped.length >> 1] ^= 0xff;
    // Each: what the channel serves, the package bytes, and the phase and error that follow.
    const cases = [
      ["an older release", older, setup.next, "current", null],
      [
        "a flipped byte",
        release(nextVersion, setup.keys.sign(setup.next, nextVersion)),
        flipped,
        "error",
        /The signature does not match the data/,
      ],
      [
        "another key",
        release(nextVersion, stranger.sign(setup.next, nextVersion)),
        setup.next,
        "error",
        /The signature was made with another key/,
      ],
      [
        "another signed version",
        release(nextVersion, setup.keys.sign(setup.next, "99.0.1")),
        setup.next,
        "error",
        /The update was signed for version 99\.0\.1 but the update endpoint announced/,
      ],
    ];
    try {
      await withWindow(setup, async (session) => {
        for (const [name, document, bytes, phase, error] of cases) {
          setup.services.put(channel, document);
          setup.services.put(packageUrl, bytes);
          await session.call("check_launcher_update", { force: true });
          const view = await until(async () => {
            const view = await status(session);
            return !["checking", "downloading"].includes(view.phase) && view;
          }, `the check of ${name}`);
          assert.equal(view.phase, phase, name);
          if (error) assert.match(view.error, error, name);
          assert.ok(!existsSync(join(setup.saved, "pending.json")), `${name}: nothing saved`);
          const install = await session.call("install_launcher_update");
          assert.equal(install.ok, false, name);
          assert.match(JSON.stringify(install.value), /No downloaded update is ready\./, name);
          if (name === "an older release") assert.equal(setup.packageFetches(), 0, name);
        }
      });
      assert.ok(readFileSync(setup.program).equals(original));
    } finally {
      await removeInstallation(setup);
    }
  },
);

test("a saved package altered on disk is not installed at start-up", { skip }, async () => {
  const setup = await installation();
  const original = readFileSync(setup.program);
  try {
    await downloadUpdate(setup);
    const saved = join(setup.saved, "package.bin");
    const bytes = readFileSync(saved);
    bytes[bytes.length >> 1] ^= 0xff;
    writeFileSync(saved, bytes);

    const run = launch(setup);
    await until(
      () => /Discarding invalid saved launcher update: /.test(run.stderr()),
      "the discard",
    );
    await runsWithWindow(setup, run, original);
    assert.doesNotMatch(run.stderr(), /startup failed/);
    assert.ok(!existsSync(saved), "the altered package is removed");
  } finally {
    await removeInstallation(setup);
  }
});

test(
  "a failed install leaves the old program working and is not tried again at the next start",
  { skip },
  async () => {
    const setup = await installation();
    const original = readFileSync(setup.program);
    try {
      await downloadUpdate(setup);
      // A folder where the new program is written makes the install fail.
      const obstacle = `${setup.program}.update`;
      mkdirSync(obstacle);

      const failed = launch(setup);
      await until(() => receipt(setup).attempted, "the install to be tried");
      await runsWithWindow(setup, failed, original);
      assert.doesNotMatch(failed.stderr(), /startup failed/);
      await stopCopies(setup.program);

      // Nothing stands in the way now: only a start that tried again would replace the program,
      // and it would do so before its window opened.
      rmSync(obstacle, { recursive: true });
      const view = await withWindow(setup, (session) => status(session));
      assert.equal(view.currentVersion, "0.1.0");
      assert.ok(readFileSync(setup.program).equals(original));
      assert.equal(setup.packageFetches(), 1);
    } finally {
      await removeInstallation(setup);
    }
  },
);
