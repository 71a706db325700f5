// The preview's installed content: mods with their tags, an update review, and a modpack install
// that pauses for a manual download.
import type { ContentFile, PackProgress } from "../bridge/records";
import { now, sampleContentFile, type Answers } from "./builders";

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
const mod = (name: string, index: number): ContentFile =>
  sampleContentFile(`${slug(name)}-${index % 3}.${index}.0.jar`, {
    size: 48_000 + index * 731_113,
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
export const packStep = (step: number): PackProgress => ({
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

export const contentAnswers: Answers = {
  content_count: () => 42,
  curseforge_available: () => false,
  pending_pack_installs: ({ full }) => (full ? PENDING : []),
  content_listing: ({ args, full }) =>
    full && args.kind === "mod" && args.bundled !== true
      ? { files: MODS, details: DETAILS }
      : { files: [], details: [] },
  content_icons: () => ({}),
  check_mod_updates: () => REVIEW,
  installed_mod_versions: () => ({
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
  }),
  preview_mod_updates: () => ({
    dependencies: [{ project_id: "preview-leaves", id: "l1", name: "Leaf Lib 2.0" }],
    manual: [MANUAL],
  }),
  remove_content: ({ args }) => ({
    batch: "b-1",
    filenames: [args.filename],
    managed_dependencies: [],
  }),
  pause_pack_install: () => true,
  content_membership_stamp: () => "stamp",
  content_membership: ({ full }) => ({ projects: full ? ["preview-map"] : [], hashes: [] }),
};
