// From the launcher's process start to its home view drawn with 50 instances and no account,
// behind the start-up screen (before its closing animations); the reference is an empty
// WebKitGTK window's first frame, measured the same way in the same run.
//
// Prints "startup ours=<seconds> reference=<seconds> ratio=<ours/reference>", the medians of
// the rounds.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { startServices } from "../../tests/e2e/standins.mjs";
import { freshDataDir, withLauncher } from "../../tests/e2e/launcher.mjs";
import { childrenOf } from "../../tests/e2e/webdriver.mjs";
import { median, startedAt } from "./measure.mjs";

const rounds = 5;
const instances = 50;
const emptyWindow = process.env.ORVANE_EMPTY_WINDOW;

// The moment the interface first stood complete behind the start-up screen: the start-up
// code marks it.
const interfaceReady = `
  const [mark] = performance.getEntriesByName("startup-interface-ready");
  return mark ? performance.timeOrigin + mark.startTime : null;`;

async function ours(services, dataDir) {
  return withLauncher({ services, dataDir }, async (session) => {
    const [launcher] = childrenOf(session.driver.pid);
    const started = startedAt(launcher);
    const ready = await session.until(interfaceReady, { what: "the home view", timeout: 60000 });
    const tiles = await session.execute(
      "return document.querySelectorAll('.instance-tile').length",
    );
    if (tiles < instances) throw new Error(`the home view shows ${tiles} instances`);
    return (ready - started) / 1000;
  });
}

async function reference() {
  const window = spawn(emptyWindow, [], { stdio: ["ignore", "pipe", "inherit"] });
  const started = startedAt(window.pid);
  const line = await createInterface({ input: window.stdout })[Symbol.asyncIterator]().next();
  return (Number(line.value) - started) / 1000;
}

const services = await startServices({
  files: {
    "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json": {
      latest: { release: "1.21.4", snapshot: "1.21.4" },
      versions: [
        {
          id: "1.21.4",
          type: "release",
          url: "https://piston-meta.mojang.com/v1/1.21.4.json",
          sha1: "bb",
        },
      ],
    },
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
