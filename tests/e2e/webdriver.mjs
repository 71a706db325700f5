// A small WebDriver client for the launcher's own window, spoken with fetch.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:net";
import { setTimeout as delay } from "node:timers/promises";

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  async command(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok)
      throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  /** Runs `script` in the page and returns its result. */
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  /** Waits until `script` (or {script, args}) returns a truthy value in the page. */
  async until(script, { timeout = 20000, what = script } = {}) {
    const deadline = Date.now() + timeout;
    const [code, args] =
      typeof script === "string" ? [script, []] : [script.script, script.args];
    for (;;) {
      const value = await this.execute(code, args).catch(() => null);
      if (value) return value;
      if (Date.now() > deadline)
        throw new Error(
          `timed out waiting for: ${what}\n${await this.describe()}`,
        );
      await delay(100);
    }
  }

  /** What the page shows, for a failure's message: its address, the dialogs open, what has
   * focus and the start of the page's text; or why the page does not answer. */
  async describe() {
    try {
      return await this.execute(`
        const text = (element) => (element?.innerText ?? "").replace(/\\s+/g, " ").trim();
        const dialogs = [...document.querySelectorAll("[role=dialog], [role=alertdialog]")].filter(
          (dialog) => dialog.checkVisibility());
        const active = document.activeElement;
        return [
          "page: " + location.href,
          "dialogs: " + (dialogs.map((dialog) => JSON.stringify(text(dialog).slice(0, 120))).join(", ") || "none"),
          "focus: " + (!active || active === document.body ? "the page" :
            active.tagName.toLowerCase() + " " + JSON.stringify(active.getAttribute("aria-label") ?? active.getAttribute("placeholder") ?? text(active).slice(0, 60))),
          "text: " + JSON.stringify(text(document.body).slice(0, 400)),
        ].join("\\n");`);
    } catch (error) {
      const gone =
        this.driver && childrenOf(this.driver.pid).length === 0
          ? "; the driver's program has ended"
          : "";
      return `the page does not answer: ${error.message}${gone}`;
    }
  }

  /** Waits until the first element that matches `within` (the whole page by default) shows
   * `text`; resolves to true. */
  untilText(
    text,
    { within = "body", timeout, what = `the text ${text}` } = {},
  ) {
    return this.until(
      {
        script:
          "return document.querySelector(arguments[0])?.textContent.includes(arguments[1]) ?? false",
        args: [within, text],
      },
      { timeout, what },
    );
  }

  /** The first element that matches the CSS selector. */
  async find(selector) {
    const element = await this.command("POST", "/element", {
      using: "css selector",
      value: selector,
    });
    return Object.values(element)[0];
  }

  /** Types `text` into the element that matches the selector, as the keyboard would. */
  async type(selector, text) {
    const element = await this.find(selector);
    await this.command("POST", `/element/${element}/value`, { text });
  }

  /** Clicks the first shown button whose text contains `text`, once it is there and enabled. */
  async clickButton(text, { timeout } = {}) {
    const script = `return [...document.querySelectorAll("button")].some((button) => {
      if (!button.textContent.includes(${JSON.stringify(text)}) || button.disabled ||
          !button.checkVisibility()) return false;
      button.click();
      return true;
    })`;
    await this.until(script, { timeout, what: `the button ${text}` });
  }

  /** Calls a native command from the page, as the page's bridge does; resolves to
   * {ok, value}. */
  call(name, args = {}) {
    return this.execute(
      `const [name, args] = arguments;
       return window.__ORVANE__.invoke(name, args).then(
         (value) => ({ ok: true, value }),
         (error) => ({ ok: false, value: error }));`,
      [name, args],
    );
  }

  async screenshot() {
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }

  /** Clicks the first element that matches `selector` and whose text or label contains
   * `text`, once it is shown and enabled, as a player could. A dialog kept in the page while
   * closed keeps its buttons there, hidden: those are never clicked. */
  async click(selector, text = "", { timeout } = {}) {
    const script = `const [selector, text] = arguments;
      const found = [...document.querySelectorAll(selector)].find((element) =>
        ((element.textContent ?? "") + " " + (element.getAttribute("aria-label") ?? "")).includes(text) &&
        !element.disabled && element.getAttribute("aria-disabled") !== "true" &&
        element.getAttribute("data-disabled") === null && element.checkVisibility());
      if (!found) return false;
      found.click();
      return true;`;
    const deadline = Date.now() + (timeout ?? 20000);
    for (;;) {
      if (await this.execute(script, [selector, text]).catch(() => false))
        return;
      if (Date.now() > deadline)
        throw new Error(
          `timed out waiting for ${selector} "${text}"\n${await this.describe()}`,
        );
      await delay(100);
    }
  }

  /** Clicks with the pointer, as the player would, the first element that matches `selector`
   * and whose text or label contains `text`, once it is shown: for controls that answer pointer
   * events rather than a plain click. */
  async press(selector, text = "", { timeout } = {}) {
    const script = `const [selector, text] = arguments;
      return [...document.querySelectorAll(selector)].find((element) =>
        ((element.textContent ?? "") + " " + (element.getAttribute("aria-label") ?? "")).includes(text) &&
        element.checkVisibility()) ?? null;`;
    const element = await this.until(
      { script, args: [selector, text] },
      { timeout, what: `${selector} "${text}"` },
    );
    await this.command(
      "POST",
      `/element/${Object.values(element)[0]}/click`,
      {},
    );
  }

  /** Presses the pointer at point {x, y} of the window, as a player's click there would: it
   * reaches whatever the page shows at that point. */
  async pressAt({ x, y }) {
    await this.command("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            { type: "pointerMove", duration: 0, origin: "viewport", x, y },
            { type: "pointerDown", button: 0 },
            { type: "pointerUp", button: 0 },
          ],
        },
      ],
    });
  }

  /** Presses and releases `key` (a character, or a WebDriver key code such as "\uE007" for
   * Enter) on whatever holds focus, as the keyboard would. */
  async key(key) {
    await this.command("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: [
            { type: "keyDown", value: key },
            { type: "keyUp", value: key },
          ],
        },
      ],
    });
  }

  close() {
    return this.command("DELETE", "");
  }

  /** Ends the session, the driver and the launcher it started, whatever state they are in;
   * resolves once the launcher has ended, and fails when it does not. */
  async end() {
    // The launcher with its web and network processes, which write to the data directory too.
    const launched = descendantsOf(this.driver.pid);
    // A launcher whose event loop has gone never answers the close: it is ended below.
    await Promise.race([this.close().catch(() => {}), delay(10000)]);
    // The launcher quits by itself once its session is closed, and its helper processes with
    // it; the next one on the same data directory can start only after they let go of it.
    const quit = await exited(launched, 5000);
    this.driver.kill();
    if (quit) return;
    for (const pid of launched) {
      try {
        process.kill(pid);
      } catch {
        // already gone
      }
    }
    if (!(await exited(launched, 30000)))
      throw new Error(
        `the launcher (process ${launched.filter(running).join(", ")}) did not end`,
      );
  }
}

/** Whether process `pid` still runs. One that ended but was not reaped yet has ended, but only
 * once every one of its threads has: its main thread turns into a zombie as soon as it has
 * exited, while the others may take a while longer, and the process keeps its files, and the
 * locks on them, until the last of them has gone. */
export function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const state = stat.slice(
      stat.lastIndexOf(")") + 2,
      stat.lastIndexOf(")") + 3,
    );
    return state !== "Z" || readdirSync(`/proc/${pid}/task`).length > 1;
  } catch {
    return false;
  }
}

/** Waits until none of `pids` runs any more, at most `timeout` ms; whether none does. */
export async function exited(pids, timeout) {
  const deadline = Date.now() + timeout;
  while (pids.some(running)) {
    if (Date.now() > deadline) return false;
    await delay(50);
  }
  return true;
}

/** The process ids below `pid`: its children, theirs, and so on. */
function descendantsOf(pid) {
  const found = [];
  for (let next = childrenOf(pid); next.length; next = next.flatMap(childrenOf))
    found.push(...next);
  return found;
}

/** The process ids whose parent is `pid`. */
export function childrenOf(pid) {
  try {
    return execFileSync("ps", ["--ppid", String(pid), "-o", "pid="], {
      encoding: "utf8",
    })
      .split("\n")
      .map((line) => Number(line.trim()))
      .filter(Boolean);
  } catch {
    return []; // none
  }
}

/** A loopback port that nothing listens on now, below the range the system hands out to a
 * program that asks for any port: the stand-ins and launchers of runs side by side, which do,
 * cannot take it before the driver listens there. */
function freePort() {
  const [lowest, count] = [20000, 12000];
  return new Promise((resolve, reject) => {
    const server = createServer();
    const port = lowest + Math.floor(Math.random() * count);
    server.once("error", (error) =>
      error.code === "EADDRINUSE" ? resolve(freePort()) : reject(error),
    );
    server.listen(port, "127.0.0.1", () => server.close(() => resolve(port)));
  });
}

/** Why no program can start a session, when the machine itself is the cause: a file
 * /.flatpak-info at the root (even an empty one left by a sandbox's setup) makes GLib and WebKit
 * act as if they ran inside a sandbox, and the desktop portal then refuses the browser. */
function sandboxHint() {
  return existsSync("/.flatpak-info")
    ? " (/.flatpak-info is at the root: GLib and WebKit act as if sandboxed until it goes)"
    : "";
}

/** Starts WebKitWebDriver on `port` (by default a free one) once it answers. A driver that
 * could not listen there (a run beside this one took the port first) ends at once, and another
 * free port is tried. */
async function startDriver({ port, env, cwd, args = [] }) {
  for (let attempt = 0; ; attempt++) {
    const chosen = port ?? (await freePort());
    // The program inherits the driver's working folder and environment.
    const driver = spawn("WebKitWebDriver", [`--port=${chosen}`, ...args], {
      stdio: ["ignore", "inherit", "inherit"],
      env: { ...process.env, ...env },
      cwd,
    });
    let ended = false;
    driver.once("exit", () => (ended = true));
    const base = `http://127.0.0.1:${chosen}`;
    for (let tries = 0; !ended; tries++) {
      try {
        await fetch(`${base}/status`);
        if (!ended) return { driver, base };
      } catch (error) {
        if (tries > 100) throw error;
        await delay(50);
      }
    }
    if (port !== undefined || attempt >= 5)
      throw new Error(`WebKitWebDriver ended at start, on port ${chosen}`);
  }
}

/** A new session, through a driver of its own, on the launcher `pid` that a session started:
 * the driver ends a session whose page's web process has gone, while the launcher goes on. */
export async function attach(pid) {
  const target = readFileSync(`/proc/${pid}/environ`, "utf8")
    .split("\0")
    .find((entry) => entry.startsWith("WEBKIT_INSPECTOR_SERVER="))
    ?.slice("WEBKIT_INSPECTOR_SERVER=".length);
  if (!target) throw new Error(`launcher ${pid} has no automation server`);
  const { driver, base } = await startDriver({ args: [`--target=${target}`] });
  const response = await fetch(`${base}/session`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ capabilities: { alwaysMatch: {} } }),
  });
  const answer = await response.json();
  if (!response.ok) {
    driver.kill();
    throw new Error(`no session on launcher ${pid}: ${JSON.stringify(answer.value)}`);
  }
  const session = new Session(base, answer.value.sessionId);
  session.driver = driver;
  return session;
}

/** Starts WebKitWebDriver and a session of the end-to-end program. */
export async function start({ binary, port, env = {}, cwd }) {
  const { driver, base } = await startDriver({ port, env, cwd });
  const response = await fetch(`${base}/session`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } },
      },
    }),
  });
  const answer = await response.json();
  if (!response.ok)
    throw new Error(
      `no session: ${JSON.stringify(answer.value)}${sandboxHint()}`,
    );
  const session = new Session(base, answer.value.sessionId);
  session.driver = driver;
  return session;
}
