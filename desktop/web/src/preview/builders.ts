// Records with plausible defaults, for the preview's answers and for tests.
import type { ContentFile, Instance } from "../bridge/records";

export type Mode = "full" | "empty" | "failing";

/** One command's answer: `full` has samples, `empty` has none; `failing` reaches only some. */
export type Answers = Record<
  string,
  (ask: { args: Record<string, unknown>; full: boolean; mode: Mode }) => unknown
>;

export const now = Date.now();

export const sampleInstance = (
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

export const sampleContentFile = (
  filename: string,
  changes: Partial<ContentFile> = {},
): ContentFile => ({
  filename,
  enabled: true,
  size: 2048,
  sha512: null,
  project_id: null,
  is_directory: false,
  bundled: false,
  dependency: false,
  kept: false,
  required_by: [],
  ...changes,
});
