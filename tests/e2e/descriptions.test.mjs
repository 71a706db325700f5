// Project descriptions rendered by the real web engine: real ones from the catalogue read as
// documents, and a hostile one keeps nothing that runs, loads or navigates on its own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { shoot, withLauncher, withServices } from "./launcher.mjs";

const samples = process.env.ORVANE_TEST_SAMPLES;
const API = "https://api.modrinth.com/v2";

const HOSTILE = [
  "# Hostile",
  '<script>window.__owned = "script"</script>',
  '<img src="https://cdn.modrinth.com/a.png" onerror="window.__owned = \'onerror\'">',
  "<a href=\"javascript:window.__owned='link'\">click</a>",
  '<iframe src="https://evil.example/frame"></iframe>',
  '<form action="https://evil.example"><input name="q"></form>',
  '<object data="https://evil.example/x.swf"></object>',
  '<svg><script>window.__owned = "svg"</script></svg>',
  '<div style="background:url(https://evil.example/track.png)">styled</div>',
  '<meta http-equiv="refresh" content="0;url=https://evil.example">',
  "Plain text after the attacks.",
].join("\n\n");

/** The search hit and the files that answer for one Modrinth project with this description. */
function projectFiles(project) {
  const hit = {
    project_id: project.id,
    slug: project.slug,
    title: project.title,
    author: "Stand-in",
    description: project.description ?? "",
    icon_url: null,
    downloads: project.downloads ?? 1,
    follows: project.followers ?? 1,
    date_modified: "2025-01-02T10:00:00Z",
    date_created: "2025-01-01T10:00:00Z",
    client_side: "optional",
    server_side: "optional",
    categories: project.categories ?? [],
    display_categories: project.categories ?? [],
  };
  return {
    [`${API}/search`]: { hits: [hit], total_hits: 1, offset: 0, limit: 20 },
    [`${API}/tag/category`]: [],
    [`${API}/projects`]: [{ ...project, gallery: [] }],
    [`${API}/project/${project.id}/members`]: [],
    [`${API}/project/${project.id}/version`]: [],
    "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json": {
      latest: { release: "1.21.4", snapshot: "1.21.4" },
      versions: [],
    },
  };
}

/** Opens the project's description from a search in Discover, pictures it as `shot` and runs
 * `work(session, text)` with the description's text. */
function withDescription(project, shot, work) {
  return withServices({ files: projectFiles(project) }, (services) =>
    withLauncher({ services }, async (session) => {
      await session.execute('location.hash = "#/discover"');
      await session.until(
        `const row = document.querySelector(".discovery-project:not(.discovery-skeleton)");
         if (!row) return false;
         row.click();
         return true;`,
        { what: "the search result", timeout: 40000 },
      );
      const text = await session.until(
        "return document.querySelector('.project-description-reading-card')?.textContent.trim() || null",
        { what: "the description", timeout: 40000 },
      );
      await shoot(session, shot);
      await work(session, text);
    }),
  );
}

test("a hostile description keeps its text and nothing that runs, loads or navigates", async () => {
  await withDescription(
    { id: "hostile1", slug: "hostile", title: "Hostile", body: HOSTILE },
    "description-hostile",
    async (session, text) => {
      assert.match(text, /Plain text after the attacks\./);
      const found = await session.execute(`
      const card = document.querySelector(".project-description-reading-card");
      return {
        owned: window.__owned ?? null,
        scripts: card.querySelectorAll("script, iframe:not([src^='https://www.youtube-nocookie.com/']), object, embed, form, meta").length,
        handlers: [...card.querySelectorAll("*")].filter((element) =>
          [...element.attributes].some((attribute) => /^on/i.test(attribute.name))).length,
        scriptLinks: [...card.querySelectorAll("a")].filter((a) => /^javascript:/i.test(a.getAttribute("href") ?? "")).length,
        styled: card.querySelectorAll("[style*='evil']").length,
      };`);
      assert.deepEqual(found, {
        owned: null,
        scripts: 0,
        handlers: 0,
        scriptLinks: 0,
        styled: 0,
      });
    },
  );
});

for (const name of [
  "project-fabric-api.json",
  "project-nucledoom.json",
  "project-modmenu.json",
]) {
  test(
    `the real description of ${name} reads as a document`,
    { skip: !samples },
    async () => {
      const project = JSON.parse(
        readFileSync(join(samples, "modrinth", name), "utf8"),
      );
      await withDescription(
        project,
        `description-${project.slug}`,
        async (session, text) => {
          const found = await session.execute(`
        const card = document.querySelector(".project-description-reading-card");
        return {
          blocks: card.querySelectorAll("p, li, h1, h2, h3, h4, img, a").length,
          raw: /<\\/?(p|div|img|br|a)\\b/i.test(card.textContent),
          markdown: /(^|\\n)#{1,3} |\\*\\*\\w/.test(card.textContent),
        };`);
          assert.ok(text.length > 40, text);
          assert.ok(found.blocks > 2, JSON.stringify(found));
          assert.equal(found.raw, false, "markup shown as text");
          assert.equal(found.markdown, false, "Markdown syntax shown as text");
        },
      );
    },
  );
}
