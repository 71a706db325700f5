// A small WebDriver client for the launcher's own window, spoken with fetch.
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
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
    await this.until(
      { script, args: [selector, text] },
      { timeout, what: `${selector} "${text}"` },
    );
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

  /** Remembers the launcher's processes as they are now, to tell later which of them ended. */
  noteProcesses() {
    noteProcesses(this);
  }

  /** What a failure's message adds, whatever failed (see `report`). */
  report() {
    return report(this);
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
    if (!quit) await endAll(launched);
  }
}

/** Asks each of the launcher's processes `pids` to end and waits until they have; fails when
 * they do not. */
async function endAll(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid);
    } catch {
      // already gone
    }
  }
  if (!(await exited(pids, 30000)))
    throw new Error(
      `the launcher (process ${pids.filter(running).join(", ")}) did not end`,
    );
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
  return descendants(pid).map((entry) => entry.pid);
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

/** Adds the launcher's processes below `driver` as they are now to `seen` (by id). */
function noteProcesses({ driver, seen }) {
  for (const process of launcherProcesses(driver.pid))
    if (!seen.has(process.pid)) seen.set(process.pid, process);
}

/** What a failure's message adds: which of the launcher's processes (those `seen` before and
 * those below `driver` now) still run, the kernel's lines about a process that faulted or was
 * killed from `since` on, and what the launcher printed on its standard error meanwhile
 * (`output`). */
function report({ driver, seen, since, output }) {
  const before = new Set(seen.keys());
  noteProcesses({ driver, seen });
  const processes = [...seen.values()].map(
    ({ pid, role }) =>
      `${role} (process ${pid}${before.has(pid) ? "" : ", seen only now"}): ${running(pid) ? "running" : "ended"}`,
  );
  const log = kernelLog();
  const faults = log === null ? null : kernelFaults(log, since);
  return [
    `processes:${processes.length ? "" : " the launcher was never seen"}`,
    ...processes.map((line) => `  ${line}`),
    `kernel:${faults === null ? " its log cannot be read here" : faults.length ? "" : " no process faulted or was killed"}`,
    ...(faults ?? []).map((line) => `  ${line}`),
    `the launcher's standard error${output.dropped ? ` (its last ${output.text.length} characters)` : ""}:`,
    output.text.trimEnd() || "  (nothing)",
  ].join("\n");
}

/** Every process below `pid`, with its parent and its command name. */
export function descendants(pid) {
  const table = execFileSync("ps", ["-e", "-o", "pid=,ppid=,comm="], {
    encoding: "utf8",
  })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .map(([child, parent, name]) => ({
      pid: Number(child),
      parent: Number(parent),
      name,
    }));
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

/** The launcher that the driver `driverPid` started and the web and network processes that
 * WebKit runs for it, each with its role. Command names are cut to 15 characters. */
function launcherProcesses(driverPid) {
  return descendants(driverPid).flatMap(({ pid, parent, name }) => {
    if (parent === driverPid) return [{ pid, role: "the launcher" }];
    if ("WebKitWebProcess".startsWith(name))
      return [{ pid, role: "its web process" }];
    if ("WebKitNetworkProcess".startsWith(name))
      return [{ pid, role: "its network process" }];
    return [];
  });
}

/** The kernel's log, or null where it cannot be read. */
function kernelLog() {
  try {
    return execFileSync("dmesg", [], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    });
  } catch {
    return null;
  }
}

/** The seconds since the machine started, the clock of the kernel's log. */
function uptime() {
  return Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
}

const faultLine =
  /segfault at|general protection|traps:|trap invalid opcode|Killed process|oom-kill|Out of memory|killed as a result of limit|fatal signal/;

/** The lines of the kernel's log `log` about a process that faulted or was killed, from
 * `since` (seconds since the machine started) on. The log's clock and the one read here may
 * differ by a little: a second before `since` counts. */
export function kernelFaults(log, since) {
  return log
    .split("\n")
    .map((line) => line.match(/^\[\s*(\d+\.\d+)\]\s?(.*)$/))
    .filter(
      (match) =>
        match && Number(match[1]) >= since - 1 && faultLine.test(match[2]),
    )
    .map((match) => match[0]);
}

/** Keeps what `stream` yields, its last `limit` characters. */
function keepOutput(stream, limit = 20000) {
  const output = { text: "", dropped: false };
  stream.setEncoding("utf8");
  stream.on("data", (chunk) => {
    process.stderr.write(chunk);
    output.text += chunk;
    if (output.text.length > limit) {
      output.text = output.text.slice(-limit);
      output.dropped = true;
    }
  });
  return output;
}

/** Whether process `pid` listens on loopback port `port`: it holds the socket listed as
 * listening there. */
function listensOn(pid, port) {
  const listening = new Set();
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    for (const row of readFileSync(table, "utf8").trim().split("\n").slice(1)) {
      const [, local, , state, , , , , , inode] = row.trim().split(/\s+/);
      if (
        state === "0A" &&
        Number.parseInt(local.split(":").pop(), 16) === port
      )
        listening.add(`socket:[${inode}]`);
    }
  }
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return listening.has(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false; // closed meanwhile
      }
    });
  } catch {
    return false; // ended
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

/** Starts WebKitWebDriver on `port` (by default a free one) once it answers there, with what it
 * prints on its standard error (and what the program it starts does) kept. A driver that could
 * not listen there (a run beside this one took the port first) ends at once, and another free
 * port is tried; the answer of another driver that listens there is never taken for its own. */
export async function startDriver({ port, env, cwd, args = [] }) {
  for (let attempt = 0; ; attempt++) {
    const chosen = port ?? (await freePort());
    // The program inherits the driver's working folder and environment.
    const driver = spawn("WebKitWebDriver", [`--port=${chosen}`, ...args], {
      stdio: ["ignore", "inherit", "pipe"],
      env: { ...process.env, ...env },
      cwd,
    });
    const output = keepOutput(driver.stderr);
    let ended = false;
    driver.once("exit", () => (ended = true));
    const base = `http://127.0.0.1:${chosen}`;
    for (let tries = 0; !ended; tries++) {
      const answered = await fetch(`${base}/status`).then(
        () => true,
        () => false,
      );
      if (answered && listensOn(driver.pid, chosen))
        return { driver, base, output };
      if (tries > 200) {
        driver.kill();
        throw new Error(`WebKitWebDriver does not answer on port ${chosen}`);
      }
      await delay(50);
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
  const since = uptime();
  const { driver, base, output } = await startDriver({ port, env, cwd });
  const started = { driver, output, since, seen: new Map() };
  // A launcher that cannot start may end before the session is refused: it is watched for
  // meanwhile, so that a failure can tell.
  const watch = setInterval(() => noteProcesses(started), 100);
  const answer = await fetch(`${base}/session`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } },
      },
    }),
  })
    .then(async (response) => ({ ok: response.ok, ...(await response.json()) }))
    .finally(() => clearInterval(watch));
  if (!answer.ok) {
    const failure = `no session: ${JSON.stringify(answer.value)}\n${report(started)}`;
    const launched = descendantsOf(driver.pid);
    driver.kill();
    await endAll(launched);
    throw new Error(failure);
  }
  return Object.assign(new Session(base, answer.value.sessionId), started);
}
