// The preview's catalogue: search hits, categories, descriptions and versions of projects.
import { now, type Answers } from "./builders";

const hit = (
  id: string,
  title: string,
  author: string,
  downloads: number,
  categories: string[],
) => ({
  project_id: id,
  slug: title.toLowerCase().replace(/[^a-z0-9]+/g, "-"),
  title,
  author,
  description: `${title} keeps your game fast, tidy and fun to play with friends.`,
  icon_url: null,
  downloads,
  follows: Math.round(downloads / 40),
  date_modified: new Date(now - downloads * 7).toISOString(),
  date_created: "2023-04-02T10:00:00Z",
  client_side: id === "preview-zoom" ? "required" : "optional",
  server_side: id === "preview-zoom" ? "unsupported" : "optional",
  categories: ["fabric", ...categories],
  display_categories: categories,
  project_links: [],
});
const HITS = [
  hit("preview-sodium", "Swift Render", "Jelly Works", 98_400_000, ["optimization"]),
  hit("preview-map", "Atlas Map", "Cartography Guild", 44_100_000, ["utility", "adventure"]),
  hit("preview-zoom", "Zoom Lens", "Optic", 8_300_000, ["utility"]),
  hit("preview-storage", "Deep Storage", "Kit Crafts", 3_900_000, [
    "storage",
    "technology",
    "magic",
    "decoration",
    "library",
    "worldgen",
  ]),
];
const CATEGORIES = [
  "optimization",
  "utility",
  "adventure",
  "storage",
  "technology",
  "magic",
  "decoration",
  "library",
  "worldgen",
].map((name) => ({
  title: name.charAt(0).toUpperCase() + name.slice(1),
  name,
  project_type: "mod",
  header: "categories",
}));

export const catalogueAnswers: Answers = {
  modrinth_search: ({ args, full }) =>
    full
      ? {
          hits: Number(args.offset) === 0 ? HITS : [],
          total_hits: HITS.length,
          offset: args.offset,
        }
      : { hits: [], total_hits: 0, offset: 0 },
  modrinth_categories: () => CATEGORIES,
  modrinth_discovery_details: ({ args }) => [
    {
      id: String((args.ids as string[])[0]),
      body: "## Faster frames\n\nA **preview** description with a [link](https://modrinth.com) and a list:\n\n- smooth\n- steady",
      gallery: [],
      source_url: "https://github.com/example/swift",
      license: { id: "MIT", url: "https://opensource.org/license/mit" },
    },
  ],
  modrinth_project_members: () => [
    { user: { username: "Jelly", avatar_url: null }, role: "Owner" },
  ],
  modrinth_versions: ({ args }) =>
    Array.from({ length: 7 }, (_, index) => ({
      id: `v${index}`,
      project_id: String(args.project),
      name: `Swift Render 0.${6 - index}.0`,
      version_number: `0.${6 - index}.0`,
      version_type: index === 1 ? "beta" : "release",
      game_versions: ["1.21.4", "1.21.3"],
      loaders: ["fabric"],
      date_published: new Date(now - index * 9 * 86_400_000).toISOString(),
      downloads: 120_000 - index * 9_000,
      files: [],
    })),
  project_version_changelog: () => "- Fixed flickering water\n- Faster chunk loading",
};
