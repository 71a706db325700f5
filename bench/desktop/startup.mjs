// From the launcher's process start to its home view drawn with 50 instances and no account,
// behind the start-up screen (before its closing animations); the reference is an empty
// WebKitGTK window's first frame, measured the same way in the same run.
//
// Both programs are started directly, as a player starts them, and each prints the wall clock
// of its moment on stdout. WebDriver only sets the data up and checks the home view once: a
// driven launcher starts later than a player's does, as the driver's automation session is set
// up with it, and that time is the harness's, not the launcher's.
//
// Prints "startup ours=<seconds> reference=<seconds> ratio=<ours/reference>", the medians of
// the rounds.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { manifest } from "../../tests/e2e/catalogue.mjs";
import { startServices } from "../../tests/e2e/standins.mjs";
import { freshDataDir, withLauncher } from "../../tests/e2e/launcher.mjs";
import { exited } from "../../tests/e2e/webdriver.mjs";
import { median, startedAt } from "./measure.mjs";

const rounds = 5;
const instances = 50;
const launcher = process.env.ORVANE_E2E_BINARY;
const emptyWindow = process.env.ORVANE_EMPTY_WINDOW;

/** Starts `program` with `env`, and resolves to the seconds from its process start to the wall
 * clock it prints first; the program is ended afterwards. */
async function timeToLine(program, env = process.env) {
  const child = spawn(program, [], { env, stdio: ["ignore", "pipe", "inherit"] });
  try {
    const started = startedAt(child.pid);
    const line = await createInterface({ input: child.stdout })[Symbol.asyncIterator]().next();
    if (line.done) throw new Error(`${program} ended without reporting its start`);
    return (Number(line.value) - started) / 1000;
  } finally {
    child.kill();
    await exited([child.pid], 10000);
  }
}

// The end-to-end program prints, when asked, the moment of the start-up code's mark: the
// interface first stood complete behind the start-up screen.
const ours = (services, dataDir) =>
  timeToLine(launcher, {
    ...process.env,
    ...services.env,
    ORVANE_DATA_DIR: dataDir,
    ORVANE_REPORT_STARTUP: "1",
  });

const reference = () => timeToLine(emptyWindow);

const services = await startServices({
  files: {
    "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json": manifest,
  },
});
try {
  const dataDir = freshDataDir();
  await withLauncher({ services, dataDir }, async (session) => {
    for (let n = 0; n < instances; n++) {
      const created = await session.call("create_instance", {
        name: `Instance ${n + 1}`,
        gameVersion: "1.21.4",
      });
      if (!created.ok) throw new Error(JSON.stringify(created.value));
    }
  });
  // What the rounds measure: the home view of a restarted launcher shows every instance.
  await withLauncher({ services, dataDir }, (session) =>
    session.until(
      `return document.querySelectorAll(".instance-tile").length >= ${instances}`,
      { what: `the home view with ${instances} instances`, timeout: 60000 },
    ),
  );
  const measured = { ours: [], reference: [] };
  for (let round = 0; round < rounds; round++) {
    measured.reference.push(await reference());
    measured.ours.push(await ours(services, dataDir));
  }
  const [o, r] = [median(measured.ours), median(measured.reference)];
  console.log(`startup ours=${o.toFixed(3)} reference=${r.toFixed(3)} ratio=${(o / r).toFixed(2)}`);
} finally {
  await services.stop();
}
