// Real double clicks in the launcher's window, where the first press changes what lies under the
// pointer or moves focus: a switch's title, a result's Dismiss that brings the next result's
// under the pointer, a searchable select and the keys typed into it, a Home tile that opens a
// page, a search field's clear button, the breadcrumb over the window's drag region. The double
// click is one action, the keys go where the first press put focus, and the window moves only
// while the button is held.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { API, catalogueMod, fabricInstance, withCatalogue } from "./catalogue.mjs";
import {
  centreOf,
  doubleClickAt,
  eventually,
  shoot,
  withLongDoubleClicks,
} from "./launcher.mjs";

/** Notes every press of the pointer that reaches the page. Its mouse events and clicks may be
 * refused before any listener; the pointer's own events never are. */
const recordPresses = `
  window.__presses = 0;
  window.addEventListener("pointerdown", () => (window.__presses += 1), true);
  return true;`;

/** Runs `work(session, id)` in a launcher with long double clicks and an instance `id`, shown on
 * the Home view, over the catalogue's stand-ins serving `files`. */
const withInstance = (files, work) =>
  withLongDoubleClicks((env) =>
    withCatalogue(
      files,
      async (session) => {
        const id = await fabricInstance(session, "Survival");
        // The instance list is read again when the window comes back online.
        await session.execute('window.dispatchEvent(new Event("online"))');
        await session.execute(recordPresses);
        return work(session, id);
      },
      env,
    ),
  );

/** Asserts that the double click reached the page as two presses and selected no text. */
async function oneDoubleClick(session) {
  assert.equal(await session.execute("return window.__presses"), 2);
  assert.equal(await session.execute("return String(getSelection())"), "");
}

const restoreSwitch = `document.querySelector('[role=switch][aria-label="Restore launcher when Minecraft exits"]')`;

test("a double click on a switch's title turns the switch once", async () => {
  await withInstance({}, async (session) => {
    await session.execute('location.hash = "#/settings"');
    const title = await centreOf(
      session,
      `if (document.querySelector(".settings-fields:disabled")) return null;
       const label = [...document.querySelectorAll(".setting-copy label")].find(
         (label) => label.textContent === "Restore launcher when Minecraft exits");
       label?.scrollIntoView({ block: "center" });
       return label;`,
      { what: "the switch's title in the loaded settings", timeout: 40000 },
    );
    const before = await session.execute(`return ${restoreSwitch}.ariaChecked`);
    const after = before === "true" ? "false" : "true";
    await doubleClickAt(session, title, () =>
      session.until(`return ${restoreSwitch}.ariaChecked === "${after}"`, {
        what: "the switch turned by the first press",
      }),
    );
    await shoot(session, "double-click-switch-title");
    assert.equal(await session.execute(`return ${restoreSwitch}.ariaChecked`), after);
    await oneDoubleClick(session);
  });
});

const dismissButtons = `document.querySelectorAll('.activity-page button[aria-label^="Dismiss "]')`;

test("a double click on Dismiss dismisses one result, not the next one that comes under the pointer", async () => {
  // Two mods whose files are missing from the catalogue: each install fails.
  const mods = [catalogueMod("glowmod", "Glow Mod"), catalogueMod("dustmod", "Dust Mod")];
  const files = {};
  for (const mod of mods) {
    Object.assign(files, mod.files);
    delete files[mod.version.files[0].url];
  }
  files[`${API}/search`] = { hits: mods.map((mod) => mod.hit), total_hits: 2, offset: 0, limit: 20 };
  files[`${API}/tag/category`] = [];
  await withInstance(files, async (session, id) => {
    await session.execute(`location.hash = "#/instances/${id}/discover?type=mod"`);
    for (const [index, mod] of mods.entries()) {
      await session.until(
        `const row = [...document.querySelectorAll(".discovery-project")].find((row) =>
           row.textContent.includes(${JSON.stringify(mod.hit.title)}));
         const install = row?.querySelector("button.install-project:not(:disabled)");
         install?.click();
         return !!install;`,
        { what: `${mod.hit.title}'s Install`, timeout: 40000 },
      );
      await session.click(".dialog button.primary", "Install", { timeout: 40000 });
      await session.until("return !document.querySelector('.dialog')", {
        what: "the install dialog to close",
        timeout: 40000,
      });
      await session.until(
        `return document.querySelector(".notification-trigger").ariaLabel.endsWith("${index + 1} pending")`,
        { what: `${mod.hit.title}'s install failed`, timeout: 40000 },
      );
    }
    await session.execute('location.hash = "#/activity"');
    await session.until(`return ${dismissButtons}.length === 2`, { what: "both failed results" });
    const dismiss = await centreOf(session, `return ${dismissButtons}[0]`);
    const [first, next] = await session.execute(
      `return [...${dismissButtons}].map((button) => button.ariaLabel)`,
    );
    await doubleClickAt(session, dismiss, () =>
      session.until(`return ${dismissButtons}.length === 1`, { what: "the first result gone" }),
    );
    await shoot(session, "double-click-dismiss");
    const under = await session.execute(
      "return document.elementFromPoint(arguments[0], arguments[1])?.closest('button')?.ariaLabel",
      [dismiss.x, dismiss.y],
    );
    assert.equal(under, next, `the next result's Dismiss under the pointer, not ${first}'s`);
    assert.equal(await session.execute(`return ${dismissButtons}.length`), 1);
    await oneDoubleClick(session);
  });
});

test("a searchable select opened by a double click takes the keys typed next in its search field", async () => {
  await withInstance({}, async (session, id) => {
    await session.execute(`location.hash = "#/instances/${id}?tab=logs"`);
    const source = await centreOf(
      session,
      `return document.querySelector('button[aria-label="Log source"]')`,
      { what: "the log source select", timeout: 40000 },
    );
    await doubleClickAt(session, source, () =>
      session.until(
        `return document.activeElement?.getAttribute("aria-label") === "Search log source"`,
        { what: "focus in the opened select's search field" },
      ),
    );
    for (const key of "debug") await session.key(key);
    await shoot(session, "double-click-select-typed");
    assert.equal(
      await session.execute(
        `return document.querySelector('input[aria-label="Search log source"]')?.value`,
      ),
      "debug",
    );
    await oneDoubleClick(session);
  });
});

test("a double click on a Home tile opens the instance page with no text selected on it", async () => {
  await withInstance({}, async (session, id) => {
    await session.execute('location.hash = "#/"');
    const tile = await centreOf(
      session,
      `return [...document.querySelectorAll(".instance-tile-open")].find((tile) =>
         tile.textContent.includes("Survival"))`,
      { what: "the instance's tile", timeout: 40000 },
    );
    await doubleClickAt(session, tile, () =>
      session.until(`return location.hash.includes("/instances/${id}")`, {
        what: "the instance page",
      }),
    );
    await shoot(session, "double-click-home-tile");
    await oneDoubleClick(session);
  });
});

const searchMods = `document.querySelector('input[aria-label="Search mods"]')`;

test("a double click on the catalogue search's clear button leaves the keys typed next in the field", async () => {
  await withInstance({}, async (session) => {
    await session.execute('location.hash = "#/discover?type=mod"');
    await session.pressAt(await centreOf(session, `return ${searchMods}`, { timeout: 40000 }));
    for (const key of "glow") await session.key(key);
    const clear = await centreOf(
      session,
      `return ${searchMods}.value === "glow" && document.querySelector('button[aria-label="Clear search mods"]')`,
      { what: "the clear button of the typed search" },
    );
    await session.execute("window.__presses = 0; return true");
    await doubleClickAt(session, clear, () =>
      session.until(`return ${searchMods}.value === ""`, { what: "the search emptied" }),
    );
    for (const key of "dusk") await session.key(key);
    await shoot(session, "double-click-search-clear-typed");
    assert.equal(await session.execute(`return ${searchMods}.value`), "dusk");
    await oneDoubleClick(session);
  });
});

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });

/** The launcher's shown window, as the X server names it. */
const launcherWindow = () =>
  eventually(() => {
    try {
      return xdotool("search", "--onlyvisible", "--name", "^Project Orvane$").trim();
    } catch {
      return null; // not shown yet
    }
  }, "the launcher's window");

/** Where the window lies on the screen. */
function positionOf(window) {
  const [, x, y] = xdotool("getwindowgeometry", window).match(/Position: (-?\d+),(-?\d+)/);
  return { x: Number(x), y: Number(y) };
}

/** A real press at the page's `point`, as the X server gives a quick hand's or a touchpad's tap:
 * the button is up again 10 ms after it went down, before the page has answered the press. */
const tapAt = (window, { x, y }) =>
  xdotool("mousemove", "--sync", "--window", window, x, y, "mousedown", 1, "sleep", 0.01, "mouseup", 1);

/** Counts the window moves that the page asks for, and those that the launcher has answered. */
const recordMoveRequests = `
  window.__moves = { asked: 0, answered: 0 };
  const bridge = window.__ORVANE__;
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = (name, args) => {
    if (name !== "shell.window_start_dragging") return invoke(name, args);
    window.__moves.asked += 1;
    return invoke(name, args).finally(() => (window.__moves.answered += 1));
  };
  return true;`;

/** Once the launcher has answered every move the page asked for, sweeps the pointer across the
 * screen with no button held: asserts that the window stayed where it was, and returns how many
 * moves the page asked for. */
async function sweepLeavesWindow(session, window, before) {
  const moves = await session.until(
    "return window.__moves.asked === window.__moves.answered && window.__moves",
    { what: "the launcher's answer to the page's window moves" },
  );
  for (const [dx, dy] of [[120, 60], [-60, 90], [200, -40], [-150, -70]])
    xdotool("mousemove_relative", "--sync", "--", dx, dy);
  assert.deepEqual(positionOf(window), before, "the window followed the pointer");
  return moves.asked;
}

test("quick presses on the window's drag region leave the window where it was once the button is up", async () => {
  const mod = catalogueMod("glowmod", "Glow Mod");
  const files = {
    ...mod.files,
    [`${API}/search`]: { hits: [mod.hit], total_hits: 1, offset: 0, limit: 20 },
    [`${API}/tag/category`]: [],
  };
  await withInstance(files, async (session) => {
    const window = await launcherWindow();
    await session.execute(recordMoveRequests);
    await session.execute('location.hash = "#/discover?type=mod"');
    await session.click("button.project-open", "Glow Mod", { timeout: 40000 });
    const crumb = await centreOf(session, `return document.querySelector("button.results-crumb")`, {
      what: "the project page's breadcrumb",
    });
    const before = positionOf(window);

    // The first press goes back to the results; the second lands on the bar left there.
    tapAt(window, crumb);
    await session.until(`return !document.querySelector("button.results-crumb")`, {
      what: "the results again",
    });
    tapAt(window, crumb);
    await session.until("return window.__presses === 2", { what: "both presses in the page" });
    assert.equal(await sweepLeavesWindow(session, window, before), 0);

    // A single quick press on the empty bar asks for a move that begins too late.
    const bar = await session.execute(
      `const title = document.querySelector(".toolbar .breadcrumb").getBoundingClientRect();
       const actions = document.querySelector(".toolbar-actions").getBoundingClientRect();
       return { x: Math.round((title.right + actions.left) / 2),
                y: Math.round(actions.y + actions.height / 2) };`,
    );
    // Away from the quick press, the held one starts a click of its own.
    const away = { x: bar.x - 40, y: bar.y };
    for (const point of [bar, away]) {
      const under = await session.execute(
        "return document.elementFromPoint(arguments[0], arguments[1])?.className",
        [point.x, point.y],
      );
      assert.equal(under, "toolbar", `the point ${JSON.stringify(point)} lies on the empty bar`);
    }
    tapAt(window, bar);
    assert.equal(await sweepLeavesWindow(session, window, before), 1);
    await shoot(session, "quick-presses-drag-region");

    // Held, the same press carries the window until the button comes up.
    xdotool("mousemove", "--sync", "--window", window, away.x, away.y, "mousedown", 1);
    try {
      await eventually(() => {
        xdotool("mousemove_relative", "--sync", "--", 10, 5);
        const now = positionOf(window);
        return now.x !== before.x || now.y !== before.y;
      }, "the window carried by a held press");
    } finally {
      xdotool("mouseup", 1);
    }
  });
});
