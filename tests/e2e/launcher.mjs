// What the end-to-end tests share: the stand-in services and the launcher started on a data
// directory over them, and what a player does there again and again (signing in through the real
// sign-in window, creating an instance), with ways to find the launcher's windows and processes.
import { execFileSync, spawn } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { setTimeout as delay } from "node:timers/promises";
import { startServices } from "./standins.mjs";
import { descendants, start } from "./webdriver.mjs";

export { descendants } from "./webdriver.mjs";

const e2eBinary = process.env.ORVANE_E2E_BINARY;
const shots = process.env.ORVANE_E2E_SCREENSHOTS;
// "WIDTHxHEIGHT": the window size a launcher starts with on a data directory that has none saved,
// for pictures of the narrow layouts.
const windowSize = process.env.ORVANE_E2E_WINDOW?.match(/^(\d+)x(\d+)$/);

export const signInTitle = "Sign in with Microsoft — Project Orvane";

export function freshDataDir() {
  return mkdtempSync(join(tmpdir(), "orvane-data-"));
}

/** Starts the stand-in services with `options` (those of `startServices`), runs
 * `work(services)` and stops them, whatever `work` did. */
export async function withServices(options, work) {
  const services = await startServices(options);
  try {
    return await work(services);
  } finally {
    await services.stop();
  }
}

/** Starts the launcher (`binary`, the end-to-end program by default) on `dataDir` (by default a
 * fresh one, removed afterwards; a relative one is taken from `cwd`, the launcher's working
 * folder) over `services` (none by default), runs `work(session)` once its interface has taken
 * over from the start-up screen, and ends it, whatever `work` did; a failure leaves a picture of
 * the window among the screenshots. */
export async function withLauncher(
  { services, dataDir, env = {}, binary = e2eBinary, cwd } = {},
  work,
) {
  const ownDataDir = dataDir === undefined;
  dataDir ??= freshDataDir();
  const savedSize = join(cwd ?? "", dataDir, "window-size.json");
  if (windowSize && !existsSync(savedSize))
    writeFileSync(
      savedSize,
      JSON.stringify({
        width: Number(windowSize[1]),
        height: Number(windowSize[2]),
      }),
    );
  const session = await start({
    binary,
    env: { ...(services?.env ?? {}), ORVANE_DATA_DIR: dataDir, ...env },
    cwd,
  });
  try {
    await session.until("return window.__ORVANE__ !== undefined", {
      what: "the bridge",
    });
    session.noteProcesses();
    await session.until("return !document.getElementById('startup-screen')", {
      what: "the start-up screen to hand over",
      timeout: 40000,
    });
    return await work(session);
  } catch (error) {
    await shoot(session, `failed-${Date.now()}`).catch(() => {});
    throw withReport(error, session.report());
  } finally {
    await session.end();
    // The launcher may still be ending: removal tries again while its files go.
    if (ownDataDir)
      rmSync(dataDir, { recursive: true, force: true, maxRetries: 5 });
  }
}

/** `error` with `report` added to its message, where the test runner shows it. */
function withReport(error, report) {
  if (!(error instanceof Error)) return new Error(`${error}\n${report}`);
  const message = error.message;
  error.message = `${message}\n${report}`;
  if (typeof error.stack === "string")
    error.stack = error.stack.replace(message, error.message);
  return error;
}

/** Saves a picture of the window as `name`.png in the folder ORVANE_E2E_SCREENSHOTS names, when
 * it names one, once the view's animations have had `settle` ms: the window's picture lags
 * behind a change that was just made. */
export async function shoot(session, name, { settle = 600 } = {}) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await delay(settle);
  // Two frames drawn since (a hidden window draws none): the picture shows what the page holds.
  await session.execute(
    `return new Promise((done) => {
       setTimeout(() => done(false), 1000);
       requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
     })`,
  );
  writeFileSync(join(shots, `${name}.png`), await session.screenshot());
}

/** The X windows whose title is exactly `title`. */
export function windowsTitled(title) {
  try {
    return execFileSync("xdotool", ["search", "--name", `^${title}$`], {
      encoding: "utf8",
    })
      .trim()
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // none
  }
}

/** Brings X window `window` to the front and presses `key` there; false when it could not take
 * the key (it went, or is not shown yet). */
export function pressKey(window, key) {
  try {
    execFileSync("xdotool", ["windowactivate", "--sync", window, "key", key], {
      timeout: 5000,
    });
    return true;
  } catch {
    return false;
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
  await eventually(
    () => windowsTitled(signInTitle).length > 0,
    "the sign-in window",
  );
  await eventually(
    async () => {
      const [window] = windowsTitled(signInTitle);
      if (!window) return true;
      pressKey(window, "Return");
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
  await fillCreateDialog(session, name, version);
  await session.until("return location.href.includes('/instances/')", {
    what: "the instance page",
  });
}

/** Runs `work(env)`, where `env` gives a launcher a double-click time long enough for a test to
 * wait, between the two presses of one double click, until the first has taken effect, however
 * loaded the machine. */
export async function withLongDoubleClicks(work) {
  const settings = mkdtempSync(join(tmpdir(), "orvane-gtk-"));
  try {
    mkdirSync(join(settings, "gtk-3.0"));
    writeFileSync(
      join(settings, "gtk-3.0", "settings.ini"),
      "[Settings]\ngtk-double-click-time=600000\n",
    );
    return await work({ XDG_CONFIG_HOME: settings });
  } finally {
    rmSync(settings, { recursive: true, force: true });
  }
}

/** Presses at `point` twice, as one double click of a launcher started with the env of
 * `withLongDoubleClicks`: the second press once `between()` has resolved. Resolves once the
 * page has shown what the second press did. */
export async function doubleClickAt(session, point, between) {
  await session.pressAt(point);
  await between();
  await session.pressAt(point);
  await session.execute(
    "return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))",
  );
}

/** The centre of the first element that `script` returns, once it returns one. */
export function centreOf(session, script, { what = script, timeout } = {}) {
  return session.until(
    `const element = (() => { ${script} })();
     if (!element) return null;
     const box = element.getBoundingClientRect();
     return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };`,
    { what, timeout },
  );
}

/** Names the instance in the open create dialog, waits until `version` is offered and
 * creates it, by a double press when `double` is set. */
export async function fillCreateDialog(
  session,
  name,
  version,
  { double = false } = {},
) {
  const field = 'input[placeholder="e.g. Survival"]';
  await session.until(
    `return document.querySelector(${JSON.stringify(field)})`,
    {
      what: "the name field",
    },
  );
  await session.type(field, name);
  await session.untilText(version, { what: "the served version" });
  if (double) await doublePress(session, "Create instance");
  else await session.clickButton("Create instance");
}

/** Presses the enabled button `text` of the open dialog twice, as a quick double press would:
 * the second press comes where the first did once the dialog has begun to fade out, its fade
 * slowed down here so that the press surely lands within it. Resolves once the dialog has gone. */
export async function doublePress(session, text) {
  const centre = await session.until(
    {
      script: `const button = [...document.querySelectorAll(".dialog button")].find((button) =>
        button.textContent.trim() === arguments[0] && !button.disabled);
      if (!button) return null;
      const box = button.getBoundingClientRect();
      return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };`,
      args: [text],
    },
    { what: `the dialog's ${text}`, timeout: 40000 },
  );
  await session.execute(
    `document.documentElement.style.setProperty("--motion-enter", "3s")`,
  );
  try {
    await session.pressAt(centre);
    await session.until(
      "return document.querySelector('.dialog[data-ending-style]') !== null",
      { what: "the dialog fading out", timeout: 40000 },
    );
    await session.pressAt(centre);
    await session.until("return document.querySelector('.dialog') === null", {
      what: "the dialog gone",
    });
  } finally {
    await session.execute(
      `document.documentElement.style.removeProperty("--motion-enter")`,
    );
  }
}

/** Waits until the instance page shows `name` in its heading and on its launch button's
 * menu. */
export function instancePageShows(session, name) {
  return session.until(
    `return document.querySelector(".instance-heading h1")?.textContent === ${JSON.stringify(name)} &&
       [...document.querySelectorAll(".instance-heading button")].some((button) =>
         button.getAttribute("aria-label") === ${JSON.stringify(`Launch options for ${name}`)})`,
    { what: `the page of ${name}` },
  );
}

/** Renames the instance whose page is shown, through its settings, as the player would. */
export async function renameShownInstance(session, name) {
  await session.click(".instance-tabs a", "Settings");
  const field = await session.find(".instance-general-fields input");
  await session.command("POST", `/element/${field}/clear`, {});
  await session.type(".instance-general-fields input", name);
  await session.clickButton("Save changes");
  await instancePageShows(session, name);
}

/** Opens the launcher settings at the storage report; resolves once the report is shown. */
export async function openStorageReport(session) {
  await session.execute("location.hash = '#/settings'");
  await session.until(
    "return document.querySelector('[data-section=storage]')",
    { what: "the settings" },
  );
  await session.execute(
    "document.querySelector('[data-section=storage]').scrollIntoView()",
  );
  await session.untilText("Total used", {
    within: ".storage-report-content[data-visible]",
    what: "the storage report",
    timeout: 60000,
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

/** The web processes below `pid`. */
export const webProcesses = (pid) =>
  // The system keeps 15 characters of a command's name.
  descendants(pid).filter((entry) => "WebKitWebProcess".startsWith(entry.name));
