// What several end-to-end tests do with the launcher: start it on a data directory over the
// stand-in services, sign in through the real sign-in window, find its windows.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { setTimeout as delay } from "node:timers/promises";
import { start } from "./webdriver.mjs";

const binary = process.env.ORVANE_E2E_BINARY;

export const signInTitle = "Sign in with Microsoft — Project Orvane";

export function freshDataDir() {
  return mkdtempSync(join(tmpdir(), "orvane-data-"));
}

/** Starts the launcher on `dataDir` over `services`, runs `work(session)` once its bridge is
 * there, and ends it. */
export async function withLauncher({ services, dataDir = freshDataDir(), env = {} }, work) {
  const session = await start({
    binary,
    env: { ...(services?.env ?? {}), ORVANE_DATA_DIR: dataDir, ...env },
  });
  try {
    await session.until("return window.__ORVANE__ !== undefined", { what: "the bridge" });
    return await work(session);
  } finally {
    await session.end();
  }
}

/** The X windows whose title is exactly `title`. */
export function windowsTitled(title) {
  try {
    return execFileSync("xdotool", ["search", "--name", `^${title}$`], { encoding: "utf8" })
      .trim()
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // none
  }
}

/** Waits until `condition()` holds; fails naming `what` after `timeout` ms. */
export async function eventually(condition, what, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await delay(100);
  }
}

/** Opens the account menu and asks to add an account. */
export async function addAccount(session) {
  await session.click("button.toolbar-account");
  await session.click('[role="menuitem"]', "Add account");
}

/** The account the toolbar shows, once it shows one. */
export function signedInAs(session, name) {
  return session.until(
    `return document.querySelector('button.toolbar-account')?.getAttribute("aria-label") ===
       ${JSON.stringify(`Account menu for ${name}`)}`,
    { what: `${name} signed in`, timeout: 30000 },
  );
}

/** Presses the sign-in page's focused button in the real sign-in window, as the player would,
 * until the window closes: a press before the page has loaded does nothing. */
export async function pressSignIn() {
  await eventually(() => windowsTitled(signInTitle).length > 0, "the sign-in window");
  await eventually(
    async () => {
      const [window] = windowsTitled(signInTitle);
      if (!window) return true;
      try {
        execFileSync("xdotool", ["windowactivate", "--sync", window, "key", "Return"], {
          timeout: 5000,
        });
      } catch {
        // the window went meanwhile
      }
      await delay(1000);
      return windowsTitled(signInTitle).length === 0;
    },
    "the sign-in window to close once signed in",
    30000,
  );
}

/** Creates an instance of the first version offered, from the home view, as the player would;
 * resolves once its page is shown. */
export async function createInstance(session, name, version) {
  await session.clickButton("Create an instance");
  const field = 'input[placeholder="e.g. Survival"]';
  await session.until(`return document.querySelector(${JSON.stringify(field)})`, {
    what: "the name field",
  });
  await session.type(field, name);
  await session.until(`return document.body.textContent.includes(${JSON.stringify(version)})`, {
    what: "the served version",
  });
  await session.clickButton("Create instance");
  await session.until("return location.href.includes('/instances/')", {
    what: "the instance page",
  });
}

/** Owns the desktop's tray host name until stopped. */
export async function startTrayHost() {
  const host = spawn(process.env.ORVANE_STANDIN_TRAY_HOST, [], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const [line] = await createInterface({ input: host.stdout })
    [Symbol.asyncIterator]()
    .next()
    .then(({ value }) => [value]);
  if (line !== "ready") throw new Error("no tray host");
  return { stop: () => host.stdin.end() };
}

/** Every process below `pid`, with its command name. */
export function descendants(pid) {
  const table = execFileSync("ps", ["-e", "-o", "pid=,ppid=,comm="], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .map(([child, parent, name]) => ({ pid: Number(child), parent: Number(parent), name }));
  const found = [];
  const walk = (parent) => {
    for (const entry of table.filter((row) => row.parent === parent)) {
      found.push(entry);
      walk(entry.pid);
    }
  };
  walk(pid);
  return found;
}
