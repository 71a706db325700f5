// The roads of the try-it mode, walked in the real window over the very stand-ins it starts: a
// friend request that is accepted, the loaders' catalogues, a mod and a resource pack from
// Discover in a Fabric instance that then plays, the game log shared, and the catalogue's
// modpack installed from Home's "Discover modpacks".
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  addAccount,
  centreOf,
  createInstance,
  doubleClickAt,
  doublePress,
  pressSignIn,
  shoot,
  signedInAs,
  withLauncher,
  withLongDoubleClicks,
  withServices,
} from "./launcher.mjs";
import { curseforgeKey, tryItServices } from "./tryit.mjs";

const env = { ORVANE_CURSEFORGE_API_KEY: curseforgeKey };
const GAME = "1.21.1";

const overTryIt = (work) =>
  withServices(tryItServices, (services) =>
    withLauncher({ services, env }, (session) => work(session, services)),
  );

async function signIn(session) {
  await addAccount(session);
  await pressSignIn();
  await signedInAs(session, "Alex");
}

/** Clicks the enabled button of `within` whose text begins with `text`. */
const clickEnabled = (session, within, text, what) =>
  session.until(
    `const button = [...document.querySelectorAll(${JSON.stringify(within)})].find(
       (button) => button.textContent.trim().startsWith(${JSON.stringify(text)}) && !button.disabled);
     if (!button) return false;
     button.click();
     return true;`,
    { what, timeout: 40000 },
  );

/** The catalogue row of `title` in Discover, as a script expression. */
const projectRow = (title) =>
  `[...document.querySelectorAll(".discovery-project")].find((row) =>
     row.textContent.includes(${JSON.stringify(title)}))`;

/** Presses Install on the catalogue row of `title`, then the dialog's `confirm` button, twice
 * in quick succession when `double` is set. */
async function install(session, title, confirm, { double = false } = {}) {
  await session.until(
    `const install = [...(${projectRow(title)}?.querySelectorAll("button") ?? [])].find(
       (button) => /^Install/.test(button.textContent.trim()) && !button.disabled);
     if (!install) return false;
     install.click();
     return true;`,
    { what: `${title}'s install button`, timeout: 40000 },
  );
  if (double) await doublePress(session, confirm);
  else
    await clickEnabled(
      session,
      ".dialog button.primary",
      confirm,
      `the dialog's ${confirm}`,
    );
}

/** Creates instance `name` of the game, then puts it under the served Fabric loader; resolves
 * to its record. */
async function createFabricInstance(session, name) {
  await createInstance(session, name, GAME);
  const [created] = (await session.call("instances")).value;
  const saved = await session.call("save_instance", {
    instance: { ...created, loader: { kind: "fabric", version: "0.16.10" } },
  });
  assert.ok(saved.ok, JSON.stringify(saved.value));
  await session.execute('window.dispatchEvent(new Event("online"))');
  return created;
}

/** The file names of an instance's content of `kind`. */
async function files(session, id, kind) {
  const listing = await session.call("content_listing", {
    id,
    kind,
    bundled: null,
  });
  return listing.value.files.map((file) => file.filename).sort();
}

test("over the try-it stand-ins a friend accepts, and a Fabric instance gets a mod and a resource pack, plays and shares its log", async () => {
  await overTryIt(async (session) => {
    await signIn(session);

    await session.click("button.friends-tool", "Add friend");
    await session.type("input[aria-label='Minecraft username']", "Steve");
    await session.click("button", "Send friend request to Steve");
    await session.until(
      `return document.querySelector(".friend-result-status") !== null ||
         !document.querySelector('.friends-toolbar button[aria-label="Close search"]')`,
      { what: "the request answered" },
    );
    // Back to the roster; the search may have closed already when the profile was read again.
    await session.execute(
      `document.querySelector('.friends-toolbar button[aria-label="Close search"]')?.click()`,
    );
    await session.execute("window.dispatchEvent(new Event('online'))");
    await session.until(
      `return [...document.querySelectorAll(".friend-roster-row")].some((row) =>
         /^Steve, /.test(row.getAttribute("aria-label")) &&
         row.getAttribute("aria-label") !== "Steve, Request sent")`,
      { what: "Steve among the friends", timeout: 40000 },
    );

    const catalogue = async (kind) =>
      (await session.call("loader_versions", { game: GAME, kind })).value;
    assert.deepEqual(await catalogue("fabric"), [
      { version: "0.16.10", latest: true, recommended: false },
    ]);
    assert.deepEqual(await catalogue("forge"), [
      { version: `${GAME}-52.0.1`, latest: true, recommended: true },
    ]);
    assert.deepEqual(await catalogue("neoforge"), [
      { version: "21.1.77", latest: true, recommended: false },
    ]);

    const created = await createFabricInstance(session, "Lit");
    await session.execute(
      `location.hash = "#/instances/${created.id}?tab=mods"`,
    );
    await session.untilText("No mods installed", {
      within: ".mods-panel .collection-empty",
      what: "the empty mods list",
      timeout: 40000,
    });

    // Discover for this Fabric instance: Glowvine installs with the library it requires.
    await session.clickButton("Browse content");
    await session.untilText("Glowvine", {
      what: "the catalogue's mods",
      timeout: 40000,
    });
    await install(session, "Glowvine", "Install mod");
    await session.until(
      `return document.querySelector(".discovery-project .project-installed")`,
      { what: "Glowvine marked installed", timeout: 40000 },
    );
    await shoot(session, "tryit-mod-installed");
    assert.deepEqual(await files(session, created.id, "mod"), [
      "glowvine-3.1.jar",
      "lumen-api-1.0.0.jar",
    ]);

    // A resource pack from the instance's own Discover: its row reads Installed once the
    // install ends, and going back shows the resource packs, the pack among them.
    await session.execute(
      `location.hash = "#/instances/${created.id}?tab=mods&content=resourcepack"`,
    );
    await session.untilText("No resource packs installed", {
      within: ".mods-panel",
      what: "the empty resource packs",
      timeout: 40000,
    });
    await session.clickButton("Browse content");
    await install(session, "Pebble Pack", "Install resource pack");
    await session.until(
      `return ${projectRow("Pebble Pack")}?.querySelector(".project-installed")?.textContent.includes("Installed")`,
      { what: "Pebble Pack marked installed", timeout: 40000 },
    );
    await shoot(session, "tryit-pack-marked-installed");
    await session.execute("history.back()");
    await session.untilText("Pebble Pack", {
      within: ".mods-panel",
      what: "the resource pack listed where Browse content was pressed",
      timeout: 40000,
    });
    await session.untilText("3", {
      within: ".instance-tab-count",
      what: "the content count with the pack",
    });

    await session.execute(
      `location.hash = "#/instances/${created.id}?tab=logs"`,
    );
    await session.click("button", "Play Lit");
    await session.untilText("Opened world New World", {
      what: "the game running under Fabric",
      timeout: 90000,
    });
    await session.clickButton("Share log");
    await session.until(
      `return [...document.querySelectorAll(".dialog input")].some(
         (field) => field.value === "https://mclo.gs/WnMMikq")`,
      { what: "the shared log's link", timeout: 30000 },
    );
    await shoot(session, "tryit-log-shared");
    await session.click(".dialog .close-button");
    await session.click("button", "Stop Lit", { timeout: 30000 });
  });
});

test("over the try-it stand-ins Home's Discover modpacks leads to a Fabric modpack that installs", async () => {
  await overTryIt(async (session) => {
    await session.click("a.button", "Discover modpacks");
    await install(session, "Lanterns", "Create pack instance");
    const id = await session.until(
      "return location.href.match(/\\/instances\\/([0-9a-f-]{36})/)?.[1]",
      { what: "the pack's instance page" },
    );
    // The install page has a heading of its own: the instance's page names its id.
    await session.until(
      {
        script:
          "return document.querySelector(`.instance-heading[data-instance='${arguments[0]}'] h1`)",
        args: [id],
      },
      { what: "the installed pack's instance", timeout: 60000 },
    );
    await shoot(session, "tryit-pack-installed");
    const instance = (await session.call("instances")).value.find(
      (entry) => entry.id === id,
    );
    assert.deepEqual(instance.loader, { kind: "fabric", version: "0.16.10" });
    assert.equal(instance.game_version, GAME);
    assert.deepEqual(await files(session, id, "mod"), ["lumen-api-1.0.0.jar"]);
    assert.deepEqual(await files(session, id, "resourcepack"), [
      "pebble-pack-1.2.zip",
    ]);
  });
});

test("over the try-it stand-ins a double press on Install mod installs it once, and no failure shows", async () => {
  await overTryIt(async (session) => {
    const created = await createFabricInstance(session, "Lit");
    await session.execute(
      `location.hash = "#/instances/${created.id}/discover?type=mod"`,
    );
    await install(session, "Glowvine", "Install mod", { double: true });
    await session.until(
      `return ${projectRow("Glowvine")}?.querySelector(".project-installed")`,
      { what: "Glowvine marked installed", timeout: 40000 },
    );
    assert.deepEqual(await files(session, created.id, "mod"), [
      "glowvine-3.1.jar",
      "lumen-api-1.0.0.jar",
    ]);
    await session.execute('location.hash = "#/activity"');
    await session.untilText("Glowvine", {
      within: "main",
      what: "the install in Activity",
    });
    await shoot(session, "double-press-install-activity");
    const shown = await session.execute("return document.body.textContent");
    assert.ok(!shown.includes("installation failed"), shown);
    assert.ok(!shown.includes("already installed"), shown);
  });
});

test("over the try-it stand-ins a double click on a player's Add selects no text of the label that takes its place", async () => {
  await withLongDoubleClicks((doubleClicks) =>
    withServices(tryItServices, (services) =>
      withLauncher(
        { services, env: { ...doubleClicks, ...env } },
        async (session) => {
          await signIn(session);
          await session.click("button.friends-tool", "Add friend");
          await session.type("input[aria-label='Minecraft username']", "Steve");
          const add = await centreOf(
            session,
            `return document.querySelector('button[aria-label="Send friend request to Steve"]:not(:disabled)')`,
            { what: "Steve's Add" },
          );
          await doubleClickAt(session, add, () =>
            session.untilText("Friends", {
              within: ".friend-result-status",
              what: "Steve a friend at once",
            }),
          );
          await shoot(session, "double-click-add-friend");
          assert.equal(
            await session.execute("return String(getSelection())"),
            "",
          );
        },
      ),
    ),
  );
});
