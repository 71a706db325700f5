// Modpacks in the launcher's real window, over the catalogues' stand-ins and the stand-in game:
// a Modrinth pack installed from Discover, paused in the middle of its downloads, found again
// after a restart, resumed, played and moved to its next version; a CurseForge pack whose
// archive the player downloads by hand into the watched Downloads folder; an install that fails
// and is retried; and a version change cut off by a restart.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { zip } from "./archives.mjs";
import {
  addAccount,
  createInstance,
  descendants,
  eventually,
  freshDataDir,
  instancePageShows,
  renameShownInstance,
  shoot,
  signedInAs,
  withLauncher,
  withServices,
} from "./launcher.mjs";
import { running } from "./webdriver.mjs";

const MODRINTH = "https://api.modrinth.com/v2";
const CDN = "cdn.modrinth.com";
const CURSEFORGE = "https://api.curseforge.com/v1";
const GAME = "1.21";
// The launcher reaches CurseForge only with a key; the stand-in takes any.
const env = { ORVANE_CURSEFORGE_API_KEY: "stand-in" };

const digest = (kind, bytes) => createHash(kind).update(bytes).digest("hex");

/** A version of the Modrinth pack "Harbour Pack": its record and the files the CDN serves. */
function harbourVersion(number, date) {
  const id = `HarbV${number[0]}`;
  const folder = `https://${CDN}/data/harbour/versions/${id}`;
  const packFiles = {
    "resourcepacks/Harbour.zip": `harbour textures ${number}`,
    "resourcepacks/Lanterns.zip": "lantern textures",
  };
  const files = {};
  const index = {
    formatVersion: 1,
    game: "minecraft",
    versionId: number,
    name: "Harbour Pack",
    files: Object.entries(packFiles).map(([path, text]) => {
      const url = `${folder}/${path.split("/")[1].toLowerCase()}`;
      files[url] = text;
      return {
        path,
        hashes: { sha1: digest("sha1", text), sha512: digest("sha512", text) },
        downloads: [url],
        fileSize: text.length,
      };
    }),
    dependencies: { minecraft: GAME },
  };
  const archive = zip({
    "modrinth.index.json": index,
    "overrides/config/harbour.txt": `tides ${number}`,
  });
  const url = `${folder}/harbour-${number}.mrpack`;
  files[url] = archive;
  const version = {
    id,
    project_id: "harbour",
    name: `Harbour Pack ${number}`,
    version_number: number,
    version_type: "release",
    game_versions: [GAME],
    loaders: ["minecraft"],
    date_published: date,
    downloads: 40,
    dependencies: [],
    files: [
      {
        primary: true,
        filename: `harbour-${number}.mrpack`,
        url,
        size: archive.length,
        hashes: {
          sha1: digest("sha1", archive),
          sha512: digest("sha512", archive),
        },
      },
    ],
  };
  files[`${MODRINTH}/version/${id}`] = version;
  return { version, files, contents: packFiles };
}

const harbourHit = {
  project_id: "harbour",
  slug: "harbour",
  title: "Harbour Pack",
  author: "Stand-in",
  description: "A quiet pack for the test.",
  icon_url: null,
  downloads: 400,
  follows: 12,
  date_modified: "2025-03-02T10:00:00Z",
  date_created: "2025-01-01T10:00:00Z",
  client_side: "required",
  server_side: "optional",
  categories: ["adventure"],
  display_categories: ["adventure"],
  project_type: "modpack",
  versions: ["HarbV1", "HarbV2"],
  game_versions: [GAME],
  loaders: ["minecraft"],
};

/** The CurseForge pack "Ember Pack", whose author allows no download outside the website. */
function emberPack() {
  const archive = zip({
    "manifest.json": {
      minecraft: { version: GAME, modLoaders: [] },
      manifestType: "minecraftModpack",
      manifestVersion: 1,
      name: "Ember Pack",
      version: "1.0",
      author: "Stand-in",
      files: [],
      overrides: "overrides",
    },
    "overrides/config/ember.txt": "embers",
  });
  const website = "https://www.curseforge.com/minecraft/modpacks/ember-pack";
  const file = {
    id: 5200001,
    gameId: 432,
    modId: 520001,
    isAvailable: true,
    displayName: "Ember Pack 1.0",
    fileName: "ember-pack-1.0.zip",
    releaseType: 1,
    fileStatus: 4,
    hashes: [{ value: digest("sha1", archive), algo: 1 }],
    fileDate: "2025-02-01T10:00:00Z",
    fileLength: archive.length,
    downloadCount: 90,
    downloadUrl: null,
    gameVersions: [GAME],
    sortableGameVersions: [],
    dependencies: [],
    alternateFileId: 0,
    isServerPack: false,
    fileFingerprint: 1234,
    modules: [],
  };
  const project = {
    id: 520001,
    gameId: 432,
    name: "Ember Pack",
    slug: "ember-pack",
    links: { websiteUrl: website, wikiUrl: "", issuesUrl: "", sourceUrl: null },
    summary: "A warm pack for the test.",
    status: 4,
    downloadCount: 900,
    isFeatured: false,
    primaryCategoryId: 4475,
    categories: [],
    classId: 4471,
    authors: [
      {
        id: 1,
        name: "Stand-in",
        url: "https://www.curseforge.com/members/1-stand-in",
      },
    ],
    logo: null,
    screenshots: [],
    mainFileId: file.id,
    latestFiles: [file],
    latestFilesIndexes: [],
    dateCreated: "2025-01-01T10:00:00Z",
    dateModified: "2025-02-01T10:00:00Z",
    dateReleased: "2025-02-01T10:00:00Z",
    allowModDistribution: false,
    gamePopularityRank: 10,
    isAvailable: true,
    thumbsUpCount: 1,
  };
  const page = (data) => ({
    data,
    pagination: {
      index: 0,
      pageSize: 50,
      resultCount: data.length,
      totalCount: data.length,
    },
  });
  return {
    archive,
    file,
    files: {
      [`${CURSEFORGE}/mods/search`]: page([project]),
      [`${CURSEFORGE}/categories`]: { data: [] },
      [`${CURSEFORGE}/mods/${project.id}/files`]: page([file]),
      // Batch requests name records by id.
      [`${CURSEFORGE}/mods/files/${file.id}.json`]: { data: file },
      [`${CURSEFORGE}/mods/${project.id}.json`]: { data: project },
    },
  };
}

/** Both catalogues: the Modrinth pack with two versions, and the CurseForge pack. */
function catalogues() {
  const first = harbourVersion("1.0.0", "2025-01-02T10:00:00Z");
  const second = harbourVersion("2.0.0", "2025-03-02T10:00:00Z");
  const ember = emberPack();
  return {
    first,
    second,
    ember,
    files: {
      ...first.files,
      ...second.files,
      ...ember.files,
      [`${MODRINTH}/search`]: {
        hits: [harbourHit],
        total_hits: 1,
        offset: 0,
        limit: 20,
      },
      [`${MODRINTH}/tag/category`]: [],
      [`${MODRINTH}/project/harbour/version`]: [second.version, first.version],
    },
  };
}

const status = (session) =>
  session.execute(
    "return document.querySelector('.pack-install-summary [role=status]')?.textContent ?? ''",
  );

/** Opens Discover's modpacks and the install dialog of the result titled `title`. */
async function openInstallDialog(session, title) {
  await session.execute('location.hash = "#/discover?type=modpack"');
  await session.until(
    `const row = [...document.querySelectorAll(".discovery-project")].find((row) =>
       row.textContent.includes(${JSON.stringify(title)}));
     const install = [...(row?.querySelectorAll("button") ?? [])].find(
       (button) => /^Install/.test(button.textContent.trim()) && !button.disabled);
     if (!install) return false;
     install.click();
     return true;`,
    { what: `the install button of ${title}`, timeout: 40000 },
  );
  await session.until("return document.querySelector('.dialog')", {
    what: "the install dialog",
  });
}

/** Confirms the install dialog; resolves to the id of the instance the pack install creates. */
async function confirmInstall(session) {
  await session.until(
    `const confirm = [...document.querySelectorAll(".dialog button.primary")].find(
       (button) => button.textContent === "Create pack instance" && !button.disabled);
     if (!confirm) return false;
     confirm.click();
     return true;`,
    { what: "the dialog's enabled Create pack instance", timeout: 30000 },
  );
  const href = await session.until(
    "return location.href.includes('/instances/') && location.href",
    { what: "the install's page" },
  );
  return href.match(/\/instances\/([0-9a-f-]{36})/)[1];
}

/** Installs version `number` of the Harbour Pack from its install dialog; resolves to the id of
 * the instance the install creates. */
async function installHarbour(session, number) {
  await openInstallDialog(session, "Harbour Pack");
  // The newest version is offered first.
  const chosen = (version) =>
    session.untilText(version, {
      within: ".dialog .searchable-select",
      what: `version ${version} chosen`,
      timeout: 30000,
    });
  await chosen("2.0.0");
  if (number !== "2.0.0") {
    await session.press(".dialog .searchable-select");
    await session.press('[role="option"]', `Harbour Pack ${number}`);
    await chosen(number);
  }
  return confirmInstall(session);
}

/** Pauses the install on the page while the CDN holds the file at `path`, then lets the file go;
 * resolves once the install is paused. Pictures the page as `name` before and after. */
async function pauseWhileHeld(session, services, path, name) {
  await eventually(
    async () => (await services.ask(`requests ${CDN} ${path}`)).length > 0,
    "the held download",
    40000,
  );
  await session.until("return document.querySelector('.pack-install-page')", {
    what: "the install page",
  });
  await shoot(session, name);
  await session.clickButton("Pause installation");
  await session.untilText("Pausing…", {
    within: ".pack-install-summary",
    what: "the pause asked for",
  });
  assert.equal(await services.ask(`release ${CDN} ${path}`), true);
  await session.untilText("Installation paused", {
    within: ".pack-install-summary",
    what: "the paused install",
    timeout: 30000,
  });
  await session.until(
    "return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Resume installation')",
    { what: "the offer to resume" },
  );
  await shoot(session, `${name}-paused`);
}

/** Waits as `session.until` does; a timeout also tells what the page showed of the install
 * and the instance then. */
async function untilShown(session, script, options) {
  try {
    return await session.until(script, options);
  } catch (error) {
    const shown = await session
      .execute(
        `const text = (selector) => document.querySelector(selector)?.textContent;
         return JSON.stringify({
           page: location.hash,
           install: text(".pack-install-summary"),
           failure: text(".pack-install-card [role=alert]"),
           heading: text(".instance-heading h1"),
           version: text(".instance-pack-version"),
         });`,
      )
      .catch(() => "nothing");
    error.message += ` (the page showed ${shown})`;
    throw error;
  }
}

/** Waits until the install page has made way for the page of the instance `name`. */
function instanceShown(session, name) {
  return untilShown(
    session,
    `return !document.querySelector('.pack-install-page') &&
       document.querySelector('.instance-heading h1')?.textContent === ${JSON.stringify(name)}`,
    { what: `the instance page of ${name}`, timeout: 60000 },
  );
}

/** Waits until the instance's heading names pack version `version`. */
function versionShown(session, version) {
  return untilShown(
    session,
    `return document.querySelector('.instance-pack-version')?.textContent.includes(${JSON.stringify(`Pack ${version}`)})`,
    { what: "the instance on its new version", timeout: 60000 },
  );
}

async function instanceRecord(session, id) {
  const { value } = await session.call("instances");
  return value.find((instance) => instance.id === id);
}

/** Opens the page of the pack install `id` and waits for it to say it is paused. */
async function pausedInstallShown(session, id, what) {
  await session.execute(`location.hash = "#/instances/${id}"`);
  await session.untilText("Installation paused", {
    within: ".pack-install-summary",
    what,
    timeout: 30000,
  });
}

test("a modpack paused mid-download resumes after a restart, plays and moves to its next version", async () => {
  const served = catalogues();
  const held = `/data/harbour/versions/HarbV1/lanterns.zip`;
  const dataDir = freshDataDir();
  await withServices(
    { files: served.files, player: "Alex", game: GAME },
    async (services) => {
      let id;
      await withLauncher({ services, dataDir, env }, async (session) => {
        await addAccount(session);
        await signedInAs(session, "Alex");

        // The second file is held by the CDN: the install waits in its downloads.
        await services.ask(`hold_next ${CDN} ${held}`);
        id = await installHarbour(session, "1.0.0");
        await pauseWhileHeld(session, services, held, "pack-install");
        assert.equal(await instanceRecord(session, id), undefined);
      });

      // A new start on the same data directory finds the paused install and resumes it.
      await withLauncher({ services, dataDir, env }, async (session) => {
        await pausedInstallShown(
          session,
          id,
          "the paused install after the restart",
        );
        await shoot(session, "pack-paused-restarted");
        await session.clickButton("Resume installation");
        await instanceShown(session, "Harbour Pack");

        const installed = await instanceRecord(session, id);
        assert.equal(installed.pack.version, "1.0.0");
        assert.equal(installed.pack.release_id, "HarbV1");
        for (const [path, text] of Object.entries(served.first.contents))
          assert.equal(
            readFileSync(join(installed.directory, path), "utf8"),
            text,
            path,
          );
        assert.equal(
          readFileSync(join(installed.directory, "config/harbour.txt"), "utf8"),
          "tides 1.0.0",
        );
        await shoot(session, "pack-instance");

        // Play it with the stand-in game, then stop it: a running instance keeps its version.
        await session.click("button", "Play Harbour Pack");
        await session.click(".instance-tabs a", "Logs");
        await session.untilText("Opened world New World", {
          what: "the game's own lines in the live log",
          timeout: 60000,
        });
        await session.click("button", "Stop Harbour Pack", { timeout: 30000 });
        await session.until(
          `return [...document.querySelectorAll("button")].some((b) =>
             b.getAttribute("aria-label") === "Play Harbour Pack")`,
          { what: "Play again once the game has stopped", timeout: 30000 },
        );

        // Move it to the newest version through its heading.
        await session.click(
          "button.pack-version-trigger",
          "Change modpack version, currently 1.0.0",
        );
        await session.until(
          "return [...document.querySelectorAll('.dialog .settings-select')].some((s) => s.textContent.includes('2.0.0'))",
          { what: "the newest version offered", timeout: 30000 },
        );
        await shoot(session, "pack-change-version");
        await session.clickButton("Change version");
        await versionShown(session, "2.0.0");
        const moved = await instanceRecord(session, id);
        assert.equal(moved.pack.version, "2.0.0");
        assert.equal(moved.pack.release_id, "HarbV2");
        // The new version's files and overrides are in place, and the world played is kept.
        const read = (path) =>
          readFileSync(join(moved.directory, path), "utf8");
        for (const [path, text] of Object.entries(served.second.contents))
          assert.equal(read(path), text, path);
        assert.equal(read("config/harbour.txt"), "tides 2.0.0");
        assert.equal(read("saves/New World/level.dat"), "level");
      });
    },
  );
});

test("the downloads popup leads from another instance's page to the pack's, which names the pack once installed", async () => {
  const served = catalogues();
  const held = `/data/harbour/versions/HarbV2/lanterns.zip`;
  await withServices({ files: served.files, game: GAME }, async (services) => {
    await withLauncher({ services, env }, async (session) => {
      await createInstance(session, "Plain", GAME);
      const plain = await session.execute("return location.hash");
      await services.ask(`hold_next ${CDN} ${held}`);
      const id = await installHarbour(session, "2.0.0");
      await eventually(
        async () => (await services.ask(`requests ${CDN} ${held}`)).length > 0,
        "the held download",
        40000,
      );

      // Home first, so that the instance page opens afresh on the other instance.
      await session.execute('location.hash = "#/"');
      await session.untilText("Plain", { what: "the home view" });
      await session.execute(`location.hash = ${JSON.stringify(plain)}`);
      await instancePageShows(session, "Plain");
      await session.click("button.pack-download-trigger");
      await session.click(".pack-download-row a", "Harbour Pack");
      await session.until(
        `return location.href.includes(${JSON.stringify(id)}) &&
             document.querySelector('.pack-install-page')`,
        { what: "the install's page" },
      );
      assert.equal(await services.ask(`release ${CDN} ${held}`), true);
      await instanceShown(session, "Harbour Pack");
      await instancePageShows(session, "Harbour Pack");
      await renameShownInstance(session, "Harbour renamed");
      assert.equal((await instanceRecord(session, id)).name, "Harbour renamed");
      const { value } = await session.call("instances");
      assert.deepEqual(value.map((each) => each.name).sort(), [
        "Harbour renamed",
        "Plain",
      ]);
    });
  });
});

test("quitting while a pack file downloads ends the launcher within seconds, lets go of the data directory and leaves the install paused", async (t) => {
  const served = catalogues();
  const held = `/data/harbour/versions/HarbV2/lanterns.zip`;
  const dataDir = freshDataDir();
  await withServices({ files: served.files, game: GAME }, async (services) => {
    let id;
    await withLauncher({ services, dataDir, env }, async (session) => {
      await services.ask(`hold_next ${CDN} ${held}`);
      id = await installHarbour(session, "2.0.0");
      await eventually(
        async () => (await services.ask(`requests ${CDN} ${held}`)).length > 0,
        "the held download",
        40000,
      );
      const [launcher] = descendants(session.driver.pid).filter(({ name }) =>
        name.startsWith("orvane-desktop"),
      );
      // The window's own close button, as the player would, pressed once this script has
      // answered: the window goes with the page.
      await session.execute(
        "setTimeout(() => window.__ORVANE__.invoke('shell.window_close', {}), 100); return true",
      );
      const quitAt = Date.now();
      await eventually(
        () => !running(launcher.pid),
        "the launcher to end while its download is held",
        20000,
      );
      const ended = Date.now() - quitAt;
      t.diagnostic(`the launcher ended ${ended} ms after the quit`);
      // A lock that another process can take: the next start may open the data directory.
      execFileSync("flock", [
        "--nonblock",
        join(dataDir, "launcher.lock"),
        "true",
      ]);
    });
    await services.ask(`release ${CDN} ${held}`);

    await withLauncher({ services, dataDir, env }, async (session) => {
      await pausedInstallShown(session, id, "the install paused by the quit");
      await session.clickButton("Resume installation");
      await instanceShown(session, "Harbour Pack");
    });
  });
  rmSync(dataDir, { recursive: true, force: true });
});

test("a CurseForge pack that must be downloaded by hand installs once it is in Downloads", async () => {
  const served = catalogues();
  // The desktop's own Downloads folder, which the launcher watches: the file is not there yet.
  const downloads = join(process.env.HOME, "Downloads");
  const download = join(downloads, served.ember.file.fileName);
  const again = join(downloads, "ember-pack-1.0 (1).zip");
  mkdirSync(downloads, { recursive: true });
  for (const file of [download, again]) rmSync(file, { force: true });
  await withServices({ files: served.files }, (services) =>
    withLauncher({ services, env }, async (session) => {
      await openInstallDialog(session, "Ember Pack");
      const id = await confirmInstall(session);
      await session.untilText("ember-pack-1.0.zip", {
        within: ".pack-manual-card",
        what: "the manual download",
        timeout: 40000,
      });
      assert.match(await status(session), /Waiting for manual downloads/);
      await shoot(session, "pack-manual");

      // The first download broke off as zeros under the file's name; the browser names the
      // second one "… (1)". Only the file that matches its checksum is taken.
      writeFileSync(download, Buffer.alloc(served.ember.archive.length));
      writeFileSync(again, served.ember.archive);
      await instanceShown(session, "Ember Pack");
      const installed = await instanceRecord(session, id);
      assert.equal(installed.pack.provider, "curseforge");
      assert.equal(installed.pack.release_id, `cf:${served.ember.file.id}`);
      assert.equal(
        readFileSync(join(installed.directory, "config/ember.txt"), "utf8"),
        "embers",
      );
    }),
  );
});

test("a pack whose archive cannot be fetched fails with the reason and installs on Retry", async () => {
  const served = catalogues();
  const archive = served.second.version.files[0].url;
  const { [archive]: bytes, ...files } = served.files;
  await withServices({ files }, (services) =>
    withLauncher({ services, env }, async (session) => {
      const id = await installHarbour(session, "2.0.0");
      const reason = await session.until(
        "return document.querySelector('.pack-install-card [role=alert]')?.textContent",
        { what: "the failure", timeout: 60000 },
      );
      assert.match(
        reason,
        /HTTP status 404 from cdn\.modrinth\.com\/data\/harbour\/versions\/HarbV2\//,
      );
      assert.equal(await status(session), "Installation failed");
      await shoot(session, "pack-failed");

      services.put(archive, bytes);
      await session.clickButton("Retry installation");
      await instanceShown(session, "Harbour Pack");
      assert.equal((await instanceRecord(session, id)).pack.version, "2.0.0");
    }),
  );
});

test("a version change paused and cut off by a restart leaves the instance whole, and resumes", async () => {
  const served = catalogues();
  const held = `/data/harbour/versions/HarbV2/harbour.zip`;
  const dataDir = freshDataDir();
  await withServices({ files: served.files }, async (services) => {
    let id;
    let world;
    await withLauncher({ services, dataDir, env }, async (session) => {
      id = await installHarbour(session, "1.0.0");
      await instanceShown(session, "Harbour Pack");
      world = join(
        (await instanceRecord(session, id)).directory,
        "saves/Lighthouse/level.dat",
      );
      mkdirSync(dirname(world), { recursive: true });
      writeFileSync(world, "the player's world");

      await services.ask(`hold_next ${CDN} ${held}`);
      await session.click(
        "button.pack-version-trigger",
        "Change modpack version, currently 1.0.0",
      );
      await session.clickButton("Change version");
      await pauseWhileHeld(session, services, held, "pack-update");
      const kept = await instanceRecord(session, id);
      assert.equal(kept.pack.version, "1.0.0");
      assert.equal(
        readFileSync(join(kept.directory, "resourcepacks/Harbour.zip"), "utf8"),
        "harbour textures 1.0.0",
      );
    });

    await withLauncher({ services, dataDir, env }, async (session) => {
      // Home shows the paused change as the instance's one tile, with its percent.
      await session.untilText("Installation paused", {
        within: ".instance-tile",
        what: "the paused version change in place of its instance's tile",
        timeout: 30000,
      });
      assert.equal(
        await session.execute(
          'return document.querySelectorAll(".instance-tile").length',
        ),
        1,
      );
      await shoot(session, "pack-update-home");
      await session.execute(`location.hash = "#/instances/${id}"`);
      await session.untilText("Installation paused", {
        within: ".pack-install-summary",
        what: "the paused version change after the restart",
        timeout: 30000,
      });
      const before = await instanceRecord(session, id);
      assert.equal(before.pack.version, "1.0.0");
      // Resumed from the toolbar's downloads, where the paused change is listed.
      await session.click("button.pack-download-trigger");
      await session.untilText("Installation paused", {
        within: ".pack-download-row",
        what: "the paused change among the downloads",
      });
      await shoot(session, "pack-downloads");
      await session.click(".pack-download-row button", "Resume Harbour Pack");
      await versionShown(session, "2.0.0");
      const moved = await instanceRecord(session, id);
      assert.equal(moved.pack.release_id, "HarbV2");
      assert.equal(
        readFileSync(
          join(moved.directory, "resourcepacks/Harbour.zip"),
          "utf8",
        ),
        "harbour textures 2.0.0",
      );
      assert.equal(readFileSync(world, "utf8"), "the player's world");
    });
  });
});
