// The storage report of the launcher settings in the real window over the real core: it finds a
// modpack archive that nothing uses any more, and cleaning up removes that and nothing else.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, utimesSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { dirname, join } from "node:path";
import { zip } from "./archives.mjs";
import {
  freshDataDir,
  openStorageReport,
  shoot,
  withLauncher,
} from "./launcher.mjs";

/** A modpack archive in the shared downloads, as an install leaves it, last touched long ago. */
function leftoverPack(dataDir) {
  const index = {
    formatVersion: 1,
    game: "minecraft",
    versionId: "2.4.0",
    name: "Above the Clouds",
    files: [],
    dependencies: { minecraft: "1.21.4" },
  };
  const archive = zip({
    "modrinth.index.json": index,
    "overrides/config/notes.txt": "x".repeat(40_000),
  });
  const name = createHash("sha512").update(archive).digest("hex");
  const file = join(
    dataDir,
    "cache",
    "content",
    "sha512",
    name.slice(0, 2),
    name,
  );
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, archive);
  const longAgo = new Date(Date.now() - 60 * 24 * 3600 * 1000);
  utimesSync(file, longAgo, longAgo);
  return file;
}

test("cleaning up removes a modpack archive that nothing uses, and keeps the instances", async () => {
  const dataDir = freshDataDir();
  const archive = leftoverPack(dataDir);
  await withLauncher({ dataDir }, async (session) => {
    const created = await session.call("create_instance", {
      name: "Survival",
      gameVersion: "1.21.4",
    });
    assert.equal(created.ok, true, JSON.stringify(created.value));
    const options = join(created.value.directory, "options.txt");
    writeFileSync(options, "x".repeat(50_000));

    await openStorageReport(session);
    await shoot(session, "storage-report", { settle: 600 });
    // Bringing the report into view scrolls the settings column, never the dialog under its heading.
    assert.equal(
      await session.execute(
        "return document.querySelector('.launcher-settings-dialog').scrollTop",
      ),
      0,
    );
    await session.click(".storage-settings button", "Clear all", {
      timeout: 60000,
    });
    await session.clickButton("Remove archives");
    await session.untilText("Freed ", { what: "the freed space" });
    await shoot(session, "storage-cleaned", { settle: 600 });
    assert.equal(existsSync(archive), false, "the archive is removed");
    assert.equal(existsSync(options), true, "the instance keeps its files");
    const report = (await session.call("storage_usage")).value;
    assert.deepEqual(report.archives.candidates, []);
  });
});
