// The preview's launcher answers: instances and their statuses, plays, logs, versions, screenshots,
// storage and settings.
import type { Instance, LogMessage, RecentPlay, Status } from "../bridge/records";
import { DEFAULT_SETTINGS } from "../lib/settings";
import { now, sampleInstance, type Answers } from "./builders";

export const INSTANCES: Instance[] = [
  sampleInstance("0b8f6f0e-1", "Modern PvP", "1.21.4", "fabric", "0.16.9"),
  sampleInstance("0b8f6f0e-2", "Survival", "1.21.4", "vanilla"),
  sampleInstance("0b8f6f0e-3", "Skyblock Classic", "1.8.9", "forge", "11.15.1.2318"),
  {
    ...sampleInstance("0b8f6f0e-4", "Create: Above the Clouds", "1.20.1", "neoforge", "47.1.106"),
    pack: {
      provider: "modrinth",
      project_id: "abc",
      release_id: "r1",
      name: "Above the Clouds",
      version: "2.4.1",
    },
  },
];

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

const storageUsage: Answers[string] = ({ full }) =>
  full ? STORAGE : { ...STORAGE, instances: [], totalBytes: 0, sharedSavingsBytes: 0 };

export const launcherAnswers: Answers = {
  instances: ({ full }) => (full ? INSTANCES : []),
  status: ({ args }) => status(String(args.id), 1),
  recent_plays: ({ full }) => (full ? RECENT : []),
  game_versions: () => [
    { id: "1.21.4", kind: "release" },
    { id: "1.21.3", kind: "release" },
    { id: "25w03a", kind: "snapshot" },
    { id: "1.20.1", kind: "release" },
  ],
  launcher_update_status: () => ({
    revision: 1,
    currentVersion: "0.1.0",
    channel: "preview",
    phase: "current",
    downloaded: 0,
  }),
  development_access: () => false,
  server_status: () => ({
    available: true,
    players: 27897,
    maximum: 100000,
    icon: null,
    description: MOTD,
    checked_at: Date.now(),
  }),
  live_log_page: ({ args }) => {
    const offset = Number(args.offset);
    const messages = LIVE.slice(offset, offset + 1024);
    return { session: 1, next: offset + messages.length, total: LIVE.length, messages };
  },
  log_files: () => [
    { name: "latest.log", modified: now },
    { name: "2026-03-01-1.log.gz", modified: now - 86_400_000 },
  ],
  read_log_file: () => ({
    lines: ["[10:00:00] [main/INFO]: Loading Minecraft", "[10:00:01] [main/WARN]: Slow start"],
    truncated: false,
  }),
  memory_advice: ({ args }) => ({
    total: 16384,
    ceiling: 16384,
    minimum: 512,
    maximum: args.modded ? 4096 : 2048,
    requested: args.modded ? 4096 : 2048,
    comfortableLimit: 13056,
    packRecommendation: false,
  }),
  loader_versions: () => [
    { version: "0.16.9", latest: true, recommended: true },
    { version: "0.16.8", latest: false, recommended: false },
  ],
  screenshots: ({ full }) => (full ? GALLERY : { shots: [], unavailable: [] }),
  storage_usage: storageUsage,
  cached_storage_usage: storageUsage,
  cleanup_storage: () => ({ removedBytes: 48_000_000, removedFiles: 2 }),
  launcher_settings: () => structuredClone(DEFAULT_SETTINGS),
};
