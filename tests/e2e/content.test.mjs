// Installed content in the launcher's real window: a mod found in Discover is installed with its
// dependency, switched off, removed and brought back, over the catalogue's stand-in services.
import { test } from "node:test";
import assert from "node:assert/strict";
import { API, catalogueMod, fabricInstance, withCatalogue } from "./catalogue.mjs";
import { shoot } from "./launcher.mjs";

test("the player installs a mod with its dependency, switches it off, removes it and undoes that", async () => {
  const library = catalogueMod("libmod", "Lib Mod");
  const main = catalogueMod("swiftmod", "Swift Mod", ["libmod"]);
  const search = { hits: [main.hit], total_hits: 1, offset: 0, limit: 20 };
  await withCatalogue(
    {
      ...library.files,
      ...main.files,
      [`${API}/search`]: search,
      [`${API}/tag/category`]: [],
    },
    async (session) => {
      const id = await fabricInstance(session, "Modded");
      // The instance list is read again when the window comes back online.
      await session.execute('window.dispatchEvent(new Event("online"))');

      await session.execute(`location.hash = "#/instances/${id}?tab=mods"`);
      await session.untilText("No mods installed", {
        within: ".mods-panel .collection-empty",
        what: "the empty mods list",
        timeout: 40000,
      });
      await shoot(session, "content-empty");

      // Discover for this instance: search, open the project, install it.
      await session.clickButton("Browse content");
      await new Promise((resolve) => setTimeout(resolve, 6000));
      await shoot(session, "discover-opened");
      await session
        .untilText("Swift Mod", { what: "the search result", timeout: 40000 })
        .catch(async (error) => {
          await shoot(session, "discover-failed");
          throw error;
        });
      await shoot(session, "discover-instance");
      // Install from the result row, as the player does, and confirm in the dialog: its Install
      // is enabled once the versions and the dependency have been read.
      await session.click(".discovery-project button", "Install", { timeout: 40000 });
      await session.click(".dialog button.primary", "Install", { timeout: 40000 });
      await session.until("return !document.querySelector('.dialog')", {
        what: "the install dialog to close",
        timeout: 40000,
      });
      await session.execute(`location.hash = "#/instances/${id}?tab=mods"`);
      await session.until(
        "return document.querySelectorAll('.mods-row').length === 2",
        { what: "both installed mods", timeout: 40000 },
      );
      const tag = await session.until(
        "return [...document.querySelectorAll('.management-tag')].map((tag) => tag.textContent).join()",
        { what: "the dependency's tag" },
      );
      assert.match(tag, /Managed · 1/);
      await shoot(session, "content-installed");

      await session.execute(
        "document.querySelector('[aria-label=\"Enable swiftmod-1.0.0.jar\"]').click()",
      );
      // The row shows the change at once and takes its next action once the change is done.
      await session.untilText("swiftmod", {
        within: ".mods-row[data-disabled]:not([aria-busy])",
        what: "the switched-off row, its change done",
      });
      const listing = await session.call("content_listing", {
        id,
        kind: "mod",
        bundled: null,
      });
      assert.ok(
        listing.value.files.some(
          (file) => file.filename === "swiftmod-1.0.0.jar.disabled",
        ),
        JSON.stringify(listing.value.files),
      );

      // Removing the switched-off mod offers to clean up the dependency it leaves unused.
      await session.execute(
        "document.querySelector('[aria-label=\"Remove swiftmod-1.0.0.jar\"]').click()",
      );
      await session.until(
        "return document.querySelector('.remove-content-dialog')",
        {
          what: "the removal dialog",
        },
      );
      await shoot(session, "content-remove-dialog");
      await session.execute(
        "[...document.querySelectorAll('.remove-content-dialog label')].find((l) => l.textContent.includes('this dependency')).click()",
      );
      await session.clickButton("Remove 2 mods");
      await session.untilText("Removed 2 items", { what: "the removal toast" });
      await session.until(
        "return document.querySelectorAll('.mods-row').length === 0",
        {
          what: "the emptied list",
        },
      );
      await shoot(session, "content-removed-toast");
      await session.clickButton("Undo");
      await session.untilText("Restored 2 items", {
        what: "the restore toast",
      });
      await session.until(
        "return document.querySelectorAll('.mods-row').length === 2",
        {
          what: "the restored mods",
        },
      );
      await shoot(session, "content-restored");

      // The finished install stays among the completed tasks until it is cleared.
      await session.execute('location.hash = "#/activity"');
      await session.untilText("Completed", {
        within: ".activity-page",
        what: "the completed install in the activity view",
      });
      await shoot(session, "activity");
      await session.clickButton("Clear completed");
      await session.untilText("No downloads or activity", {
        within: ".activity-page",
        what: "the emptied activity view",
      });
    },
  );
});

test("the player updates an installed mod to its newer release", async () => {
  const library = catalogueMod("libmod", "Lib Mod");
  const old = catalogueMod("swiftmod", "Swift Mod", ["libmod"]);
  const newer = catalogueMod("swiftmod", "Swift Mod", ["libmod"], "2.0.0");
  const sha512 = (entry) => entry.version.files[0].hashes.sha512;
  await withCatalogue(
    {
      ...library.files,
      ...old.files,
      ...newer.files,
      [`${API}/project/swiftmod/version`]: [newer.version, old.version],
      [`${API}/version_files`]: {
        [sha512(old)]: old.version,
        [sha512(library)]: library.version,
      },
    },
    async (session) => {
      const id = await fabricInstance(session, "Modded");
      const installed = await session.call("install_content", {
        id,
        kind: "mod",
        version: "swiftmod-v1.0.0",
        curseforge: false,
      });
      assert.deepEqual(installed, { ok: true, value: 2 });
      await session.execute('window.dispatchEvent(new Event("online"))');
      await session.execute(`location.hash = "#/instances/${id}?tab=mods"`);
      await session.clickButton("Update all (1)", { timeout: 40000 });
      await session.until(
        "return document.querySelector('.mod-update-dialog')",
        {
          what: "the updates dialog",
        },
      );
      await new Promise((resolve) => setTimeout(resolve, 1500));
      await shoot(session, "content-updates-dialog");
      await session.click(".mod-update-dialog button.primary", "Update all", {
        timeout: 40000,
      });
      await session.untilText("Mod updated", {
        what: "the update toast",
        timeout: 40000,
      });
      const listing = await session.call("content_listing", {
        id,
        kind: "mod",
        bundled: null,
      });
      assert.deepEqual(
        listing.value.files.map((file) => file.filename).sort(),
        ["libmod-1.0.0.jar", "swiftmod-2.0.0.jar"],
      );
    },
  );
});
