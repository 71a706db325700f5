// A small catalogue for the stand-in services: the game's version list and mods with their
// version records and jar files, as the catalogue's API serves them.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { withLauncher, withServices } from "./launcher.mjs";

export const API = "https://api.modrinth.com/v2";
const CDN = "https://cdn.modrinth.com";

export const manifest = {
  latest: { release: "1.21.4", snapshot: "1.21.4" },
  versions: [
    {
      id: "1.21.4",
      type: "release",
      url: "https://piston-meta.mojang.com/v1/1.21.4.json",
      sha1: "bb",
    },
  ],
};

/** A mod jar of the catalogue: its bytes, its version record and its project record. */
export function catalogueMod(project, title, dependencies = [], number = "1.0.0") {
  const bytes = `${title} ${number} jar bytes`;
  const version = {
    id: `${project}-v${number}`,
    project_id: project,
    name: `${title} ${number}`,
    version_number: number,
    version_type: "release",
    game_versions: ["1.21.4"],
    loaders: ["fabric"],
    date_published:
      number === "1.0.0" ? "2025-01-02T10:00:00Z" : "2025-03-02T10:00:00Z",
    downloads: 10,
    dependencies: dependencies.map((dependency) => ({
      project_id: dependency,
      version_id: `${dependency}-v1.0.0`,
      dependency_type: "required",
    })),
    files: [
      {
        primary: true,
        filename: `${project}-${number}.jar`,
        url: `${CDN}/data/${project}/${project}-${number}.jar`,
        size: bytes.length,
        hashes: {
          sha1: createHash("sha1").update(bytes).digest("hex"),
          sha512: createHash("sha512").update(bytes).digest("hex"),
        },
      },
    ],
  };
  const hit = {
    project_id: project,
    slug: project,
    title,
    author: "Stand-in",
    description: `${title} for the test.`,
    icon_url: null,
    downloads: 100,
    follows: 3,
    date_modified: "2025-01-02T10:00:00Z",
    date_created: "2025-01-01T10:00:00Z",
    client_side: "required",
    server_side: "optional",
    categories: ["fabric", "utility"],
    display_categories: ["utility"],
    project_type: "mod",
    versions: [version.id],
    game_versions: ["1.21.4"],
    loaders: ["fabric"],
  };
  return {
    hit,
    version,
    files: {
      [`${API}/version/${version.id}`]: version,
      [`${API}/project/${project}/version`]: [version],
      [`${version.files[0].url}`]: bytes,
    },
  };
}

/** The launcher on a fresh data directory, with `env` added to its environment, over the
 * catalogue's stand-ins serving `files`. */
export const withCatalogue = (files, work, env = {}) =>
  withServices(
    {
      files: {
        "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json":
          manifest,
        ...files,
      },
    },
    (services) => withLauncher({ services, env }, work),
  );

/** Creates the instance `name` of the catalogue's game version with the Fabric loader, by the
 * launcher's commands; resolves to its id. */
export async function fabricInstance(session, name) {
  const created = await session.call("create_instance", { name, gameVersion: "1.21.4" });
  assert.ok(created.ok, JSON.stringify(created.value));
  const saved = await session.call("save_instance", {
    instance: { ...created.value, loader: { kind: "fabric", version: "0.16.9" } },
  });
  assert.ok(saved.ok, JSON.stringify(saved.value));
  return created.value.id;
}
