// A stand-in for the native side in a plain browser: ?preview=full, empty or failing runs the
// real interface against sample answers, so that every view can be seen in every state.
import { colourCodedCape, colourCodedSkin } from "./skins";
import type {
  AccountView,
  AuthView,
  ContentFile,
  Instance,
  LogMessage,
  PackProgress,
  RecentPlay,
  Status,
} from "../bridge/records";

type Mode = "full" | "empty" | "failing";

const instance = (
  id: string,
  name: string,
  game: string,
  kind: Instance["loader"]["kind"],
  version?: string,
): Instance => ({
  id,
  name,
  game_version: game,
  loader: version ? { kind, version } : { kind },
  directory: `/home/player/.local/share/orvane/games/${id}`,
  java: { mode: "auto" },
  memory_mode: "auto",
  memory_min_mb: 512,
  memory_max_mb: 4096,
  preset_jvm_args: ["-XX:+UseG1GC"],
  user_jvm_args: [],
  window: null,
  icon_url: null,
});

const INSTANCES: Instance[] = [
  instance("0b8f6f0e-1", "Modern PvP", "1.21.4", "fabric", "0.16.9"),
  instance("0b8f6f0e-2", "Survival", "1.21.4", "vanilla"),
  instance("0b8f6f0e-3", "Skyblock Classic", "1.8.9", "forge", "11.15.1.2318"),
  {
    ...instance("0b8f6f0e-4", "Create: Above the Clouds", "1.20.1", "neoforge", "47.1.106"),
    pack: {
      provider: "modrinth",
      project_id: "abc",
      release_id: "r1",
      name: "Above the Clouds",
      version: "2.4.1",
    },
  },
];

const now = Date.now();
const RECENT: RecentPlay[] = [
  {
    kind: "singleplayer",
    id: "r1",
    instance_id: "0b8f6f0e-2",
    game_version: "1.21.4",
    target: "New World",
    name: "New World",
    last_played: new Date(now - 50 * 60_000).toISOString(),
  },
  {
    kind: "multiplayer",
    id: "r2",
    instance_id: "0b8f6f0e-3",
    game_version: "1.8.9",
    target: "play.skyhollow.example",
    name: "Skyhollow",
    last_played: new Date(now - 3 * 86_400_000).toISOString(),
  },
];

const profile: AccountView = {
  name: "Wayfarer",
  uuid: "5c1e0f9a-0000-4000-8000-00000000aa01",
  skin: null,
  capes: [],
};

/** Dresses the sample account in a colour-coded skin and cape, where the page can draw them. */
function dressProfile(kind: string | null): void {
  if (profile.skin || navigator.userAgent.includes("jsdom")) return;
  const sample = kind === "slim" || kind === "legacy" ? kind : "classic";
  profile.skin = { url: colourCodedSkin(sample), model: sample === "slim" ? "slim" : "classic" };
  profile.capes = [
    { id: "sample-cape", name: "Sample cape", url: colourCodedCape(), active: true },
  ];
}

const pngBytes = (url: string) =>
  Array.from(atob(url.slice(url.indexOf(",") + 1)), (c) => c.charCodeAt(0));
const AUTH: AuthView = {
  accounts: [
    { profile, remembered: true, needs_sign_in: false },
    {
      profile: { name: "Lanternwright", uuid: "5c1e0f9a-0000-4000-8000-00000000aa02" },
      remembered: false,
      needs_sign_in: true,
    },
  ],
  account: profile,
  profile,
  remembered: true,
  remember_enabled: true,
  notice: null,
};
const NO_AUTH: AuthView = {
  accounts: [],
  account: null,
  profile: null,
  remembered: false,
  remember_enabled: true,
  notice: null,
};

function logLines(count: number): LogMessage[] {
  const lines: LogMessage[] = [
    {
      source: "launcher",
      text: "Launch preflight took 212 ms (3 ms waiting for storage).",
      timestamp: now,
    },
  ];
  for (let i = 1; i < count; i++) {
    const level = i % 97 === 0 ? "ERROR" : i % 13 === 0 ? "WARN" : "INFO";
    lines.push({
      source: "game",
      text: `[12:${String(i % 60).padStart(2, "0")}:00] [Render thread/${level}]: Line ${i} of the sample output`,
      timestamp: now,
    });
  }
  return lines;
}
const LIVE = logLines(50_000);

const status = (id: string, revision: number): Status => ({
  revision,
  log_session: 1,
  playtime_seconds: 3725,
  has_played: true,
  phase: id === "0b8f6f0e-1" ? "running" : "idle",
  logs: LIVE.slice(-20),
});

const MOTD = {
  text: "",
  extra: [
    { text: "Skyhollow ", color: "green", bold: true },
    { text: "[1.8-1.21]", color: "red" },
    "\n",
    { text: "§6Floating isles are live!" },
  ],
};

const shotName = (day: number, counter = "") =>
  `2026-03-${String(day).padStart(2, "0")}_18.2${day % 10}.0${day % 6}${counter}.png`;
const GALLERY = {
  shots: [3, 4, 4, 7, 9, 12, 14].map((day, index) => ({
    instanceId: INSTANCES[index % 3]!.id,
    instanceName: INSTANCES[index % 3]!.name,
    filename: shotName(day, index === 2 ? "_2" : ""),
    modified: now - index * 86_400_000,
    size: 812_000 + index,
    key: btoa(shotName(day, index === 2 ? "_2" : "")).replace(/=+$/, ""),
  })),
  unavailable: ["Skyblock Classic"],
};

const STORAGE = {
  root: "/home/player/.local/share/orvane",
  totalBytes: 14_200_000_000,
  availableBytes: 182_000_000_000,
  sharedSavingsBytes: 3_400_000_000,
  categories: {
    Assets: 1_900_000_000,
    Instances: 6_800_000_000,
    "Java runtimes": 1_100_000_000,
    "Launcher and other files": 210_000_000,
    Libraries: 950_000_000,
    "Shared downloads": 3_240_000_000,
  },
  instances: INSTANCES.map((held, index) => ({
    id: held.id,
    name: held.name,
    privateBytes: 2_400_000_000 / (index + 1),
    sharedBytes: 900_000_000 / (index + 1),
  })),
  archives: { bytes: 640_000_000, candidates: ["packs/above-the-clouds-2.4.0.mrpack"] },
  mods: { bytes: 120_000_000, candidates: ["objects/ab/12", "objects/cd/34", "objects/ef/56"] },
  cleanupPaused: false,
};

const SOCIAL = {
  privacy: { visible: true, requests: true },
  availability: "online",
  friends: [
    {
      id: "7a1c0000-0000-4000-8000-000000000001",
      name: "Lanternwright",
      online: true,
      busy: false,
      playing: { modpack: { name: "Above the Clouds", icon_url: null } },
      playing_seconds: 4_380,
    },
    {
      id: "7a1c0000-0000-4000-8000-000000000002",
      name: "Moss_Keeper",
      online: true,
      busy: true,
      playing: null,
      playing_seconds: 0,
    },
    {
      id: "7a1c0000-0000-4000-8000-000000000003",
      name: "Quarry",
      online: false,
      busy: false,
      playing: null,
      playing_seconds: 0,
    },
  ],
  incoming: [{ id: "7a1c0000-0000-4000-8000-000000000004", name: "Tidewalker" }],
  outgoing: [{ id: "7a1c0000-0000-4000-8000-000000000005", name: "Ember_Fox" }],
  blocked: [],
  online: 1_284,
};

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

const MOD_NAMES = [
  "Swift Render",
  "Atlas Map",
  "Zoom Lens",
  "Deep Storage",
  "Cloth Config",
  "Fabric API",
  "Mod Menu",
  "Lithium Core",
  "Sound Physics",
  "Shulker Tooltip",
  "Better Beds",
  "Falling Leaves",
];
const slug = (name: string) => name.toLowerCase().replace(/[^a-z0-9]+/g, "-");
const mod = (name: string, index: number, changes: Partial<ContentFile> = {}): ContentFile => ({
  filename: `${slug(name)}-${index % 3}.${index}.0.jar`,
  enabled: true,
  size: 48_000 + index * 731_113,
  sha512: null,
  project_id: null,
  is_directory: false,
  bundled: false,
  dependency: false,
  kept: false,
  required_by: [],
  ...changes,
});
const MODS: ContentFile[] = MOD_NAMES.map((name, index) => mod(name, index));
MODS[5] = { ...MODS[5]!, dependency: true, required_by: [MODS[0]!.filename, MODS[6]!.filename] };
MODS[4] = { ...MODS[4]!, kept: true, required_by: [MODS[1]!.filename] };
MODS[2] = { ...MODS[2]!, enabled: false, filename: `${MODS[2]!.filename}.disabled` };
const base = (filename: string) => filename.replace(/\.disabled$/, "");
const DETAILS = MODS.map((file, index) => ({
  filename: base(file.filename),
  name: MOD_NAMES[index]!,
  version: `${index % 3}.${index}.0+mc1.21.4`,
  file_key: `k${index}`,
}));
const REVIEW = {
  updates: [
    {
      filename: MODS[0]!.filename,
      from: "a0",
      to: "a1",
      current: DETAILS[0]!.version,
      available: "0.1.0+mc1.21.4",
      versions: [{ id: "a1", label: "0.1.0+mc1.21.4", version_type: "release" }],
    },
    {
      filename: MODS[1]!.filename,
      from: "b0",
      to: "b2",
      current: DETAILS[1]!.version,
      available: "1.3.0+mc1.21.4",
      versions: [
        { id: "b2", label: "1.3.0+mc1.21.4", version_type: "release" },
        { id: "b3", label: "1.4.0-beta.1+mc1.21.4", version_type: "beta" },
      ],
    },
  ],
  blocked: {
    [MODS[3]!.filename]:
      "An exact dependency or multiple installed copies prevent changing this version.",
  },
  incomplete: false,
};
const MANUAL = {
  id: "cf:4410",
  name: "Falling Leaves",
  filename: "fallingleaves-1.21.4.jar",
  icon: null,
  url: "https://www.curseforge.com/minecraft/mc-mods/fallingleaves/download/4410",
  verified: false,
};
const PENDING = [
  {
    id: "0b8f6f0e-7",
    update: null,
    title: "Valley Life",
    source: { modrinth: "valley-3" },
    version: "3.0.2",
    icon: null,
    checkpoint: { bytes: 180_000_000, total: 412_000_000 },
    last_requested_ms: now - 3_600_000,
  },
];
const packStep = (step: number): PackProgress => ({
  stage: step < 2 ? "Downloading pack archive" : "Downloading pack files",
  phase: step < 2 ? "archive" : "files",
  overrides_total: 120,
  overrides_completed: 0,
  waiting_for_files: step >= 6,
  ...(step >= 6 ? { manual_files: [MANUAL] } : {}),
  completed: Math.max(0, step - 2) * 20,
  total: step < 2 ? null : 180,
  bytes: step < 2 ? step * 2_400_000 : (step - 1) * 41_000_000,
  total_bytes: step < 2 ? 4_800_000 : 260_000_000,
  verified_bytes: step < 2 ? 0 : (step - 2) * 41_000_000,
  bytes_per_second: 6_200_000,
});
const runningPacks = new Map<string, (progress: PackProgress) => void>();

function answer(mode: Mode, name: string, args: Record<string, unknown>): unknown {
  if (mode === "failing" && name !== "account_state")
    throw "Couldn’t reach the launcher service: connection refused";
  const full = mode === "full";
  switch (name) {
    case "instances":
      return full ? INSTANCES : [];
    case "status":
      return status(String(args.id), 1);
    case "recent_plays":
      return full ? RECENT : [];
    case "game_versions":
      return [
        { id: "1.21.4", kind: "release" },
        { id: "1.21.3", kind: "release" },
        { id: "25w03a", kind: "snapshot" },
        { id: "1.20.1", kind: "release" },
      ];
    case "account_state":
    case "account":
      // A failing launcher still knows its saved account, so every service the account reaches
      // shows its failure.
      return mode === "empty" ? NO_AUTH : AUTH;
    case "launcher_update_status":
      return {
        revision: 1,
        currentVersion: "0.1.0",
        channel: "preview",
        phase: "current",
        downloaded: 0,
      };
    case "development_access":
      return false;
    case "server_status":
      return {
        available: true,
        players: 27897,
        maximum: 100000,
        icon: null,
        description: MOTD,
        checked_at: Date.now(),
      };
    case "live_log_page": {
      const offset = Number(args.offset);
      const messages = LIVE.slice(offset, offset + 1024);
      return { session: 1, next: offset + messages.length, total: LIVE.length, messages };
    }
    case "log_files":
      return [
        { name: "latest.log", modified: now },
        { name: "2026-03-01-1.log.gz", modified: now - 86_400_000 },
      ];
    case "read_log_file":
      return {
        lines: ["[10:00:00] [main/INFO]: Loading Minecraft", "[10:00:01] [main/WARN]: Slow start"],
        truncated: false,
      };
    case "content_count":
      return 42;
    case "curseforge_available":
      return false;
    case "pending_pack_installs":
      return full ? PENDING : [];
    case "content_listing":
      return full && args.kind === "mod" && args.bundled !== true
        ? { files: MODS, details: DETAILS }
        : { files: [], details: [] };
    case "content_icons":
      return {};
    case "check_mod_updates":
      return REVIEW;
    case "installed_mod_versions":
      return {
        installed: {
          id: "a0",
          name: "Swift Render 0.0.0",
          version_number: "0.0.0",
          version_type: "release",
        },
        versions: [
          {
            id: "a1",
            name: "Swift Render 0.1.0",
            version_number: "0.1.0",
            version_type: "release",
          },
          { id: "a2", name: "Swift Render 0.2.0", version_number: "0.2.0", version_type: "beta" },
        ],
        recommended: "a1",
      };
    case "preview_mod_updates":
      return {
        dependencies: [{ project_id: "preview-leaves", id: "l1", name: "Leaf Lib 2.0" }],
        manual: [MANUAL],
      };
    case "remove_content":
      return { batch: "b-1", filenames: [args.filename], managed_dependencies: [] };
    case "pause_pack_install":
      return true;
    case "modrinth_search":
      return full
        ? {
            hits: Number(args.offset) === 0 ? HITS : [],
            total_hits: HITS.length,
            offset: args.offset,
          }
        : { hits: [], total_hits: 0, offset: 0 };
    case "modrinth_categories":
      return CATEGORIES;
    case "content_membership_stamp":
      return "stamp";
    case "content_membership":
      return { projects: full ? ["preview-map"] : [], hashes: [] };
    case "modrinth_discovery_details":
      return [
        {
          id: String((args.ids as string[])[0]),
          body: "## Faster frames\n\nA **preview** description with a [link](https://modrinth.com) and a list:\n\n- smooth\n- steady",
          gallery: [],
          source_url: "https://github.com/example/swift",
          license: { id: "MIT", url: "https://opensource.org/license/mit" },
        },
      ];
    case "modrinth_project_members":
      return [{ user: { username: "Jelly", avatar_url: null }, role: "Owner" }];
    case "modrinth_versions":
      return Array.from({ length: 7 }, (_, index) => ({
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
      }));
    case "project_version_changelog":
      return "- Fixed flickering water\n- Faster chunk loading";
    case "memory_advice":
      return {
        total: 16384,
        ceiling: 16384,
        minimum: 512,
        maximum: args.modded ? 4096 : 2048,
        requested: args.modded ? 4096 : 2048,
        comfortableLimit: 13056,
        packRecommendation: false,
      };
    case "loader_versions":
      return [
        { version: "0.16.9", latest: true, recommended: true },
        { version: "0.16.8", latest: false, recommended: false },
      ];
    case "screenshots":
      return full ? GALLERY : { shots: [], unavailable: [] };
    case "social_snapshot":
      return full ? SOCIAL : { ...SOCIAL, friends: [], incoming: [], outgoing: [], online: 0 };
    case "social_count":
      return full ? SOCIAL.online : 0;
    case "lookup_player":
      return String(args.username) === "tidewalker"
        ? SOCIAL.incoming[0]
        : full
          ? { id: "7a1c0000-0000-4000-8000-0000000000aa", name: String(args.username) }
          : null;
    case "player_skin":
      return null;
    case "lookup_skin":
      return { url: colourCodedSkin("slim"), model: "slim" };
    case "skin_png":
      return pngBytes(String((args.skin as { url: string }).url));
    case "change_wardrobe": {
      const change = args.change as {
        kind: string;
        id?: string | null;
        png?: number[];
        model?: "classic" | "slim";
      };
      if (change.kind === "skin" && change.png)
        profile.skin = {
          url: `data:image/png;base64,${btoa(String.fromCharCode(...change.png))}`,
          model: change.model ?? "classic",
        };
      if (change.kind === "cape")
        profile.capes = (profile.capes ?? []).map((cape) => ({
          ...cape,
          active: cape.id === change.id,
        }));
      return AUTH;
    }
    case "storage_usage":
    case "cached_storage_usage":
      return full ? STORAGE : { ...STORAGE, instances: [], totalBytes: 0, sharedSavingsBytes: 0 };
    case "cleanup_storage":
      return { removedBytes: 48_000_000, removedFiles: 2 };
    case "launcher_settings":
      return {
        minimizeOnLaunch: true,
        restoreOnExit: true,
        memoryMode: "auto",
        memoryMinMb: 512,
        memoryMaxMb: 2048,
        window: { width: 1280, height: 720, fullscreen: false },
        javaOverrides: {},
        jvmArgs: [],
        cacheRetentionDays: 30,
        automaticUpdateDownloads: true,
        updateChannel: "preview",
      };
    default:
      return null;
  }
}

export function installPreviewBridge(preview: string | null): void {
  if (preview !== "full" && preview !== "empty" && preview !== "failing") return;
  if (window.__ORVANE__) return;
  if (preview === "full") dressProfile(new URLSearchParams(window.location.search).get("skin"));
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  // A sign-in lasts until it is cancelled, as if the player never finished it in the Microsoft
  // window, so that the add-account dialog can be seen while it waits.
  let signIn: ((value: null) => void) | undefined;
  window.__ORVANE__ = {
    invoke: (name, args) =>
      new Promise((resolve, reject) => {
        if (name === "begin_sign_in" && preview !== "failing") {
          signIn?.(null);
          signIn = resolve;
          return;
        }
        if (name === "install_pack" && preview === "full") {
          const request = args.request as { id: string };
          const channel = (args.progress as { channel: number }).channel;
          let step = 0;
          const timer = setInterval(() => {
            if (step > 6) return;
            window.__ORVANE__?.receive({ channel, index: step, message: packStep(step) });
            step += 1;
          }, 500);
          runningPacks.set(request.id, (progress) => {
            clearInterval(timer);
            resolve({ paused: progress });
          });
          return;
        }
        if (name === "pause_pack_install") {
          const id = String(args.id);
          setTimeout(() => {
            runningPacks.get(id)?.({ ...packStep(3), stage: "Paused" });
            runningPacks.delete(id);
          }, 600);
        }
        if (name === "cancel_sign_in") {
          signIn?.(null);
          signIn = undefined;
        }
        setTimeout(
          () => {
            try {
              resolve(answer(preview, name, args));
            } catch (rejection) {
              reject(rejection);
            }
          },
          name === "content_listing" ? 700 : 40,
        );
      }),
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    receive(message) {
      const { event, payload } = message as { event: string; payload: unknown };
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
  };
}
