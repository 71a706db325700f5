// Records that cross the bridge, as the native side writes them. The native side sends null
// where a value is absent and sometimes leaves the member out: every `?: T | null` member is
// read with `== null`, never compared with `undefined` or `null` alone.

export type Uuid = string;
export type LoaderKind = "vanilla" | "fabric" | "forge" | "neoforge";
export type ContentKind = "mod" | "resourcepack" | "datapack" | "shader";
export type SkinModel = "classic" | "slim";

export interface SkinView {
  url: string;
  model: SkinModel;
}

export interface Cape {
  id: string;
  name: string;
  url: string;
  active: boolean;
}

export interface AccountView {
  name: string;
  uuid: Uuid;
  skin?: SkinView | null;
  capes?: Cape[] | null;
}

export interface AccountChoice {
  profile: AccountView;
  remembered: boolean;
  needs_sign_in: boolean;
}

export interface AuthView {
  recent_skins?: SkinView[] | null;
  accounts?: AccountChoice[] | null;
  account?: AccountView | null;
  profile?: AccountView | null;
  remembered: boolean;
  remember_enabled: boolean;
  notice?: string | null;
}

export type AuthFailureKind = "network" | "service" | "rate_limited" | "sign_in_required" | "other";

export interface PackLink {
  provider?: "modrinth" | "curseforge" | null;
  project_id?: string | null;
  release_id?: string | null;
  name: string;
  version?: string | null;
}

export interface Instance {
  id: Uuid;
  name: string;
  icon_url?: string | null;
  game_version: string;
  loader: { kind: LoaderKind; version?: string | null };
  directory: string;
  java: { mode: "auto" | "explicit"; path?: string | null };
  memory_mode?: "auto" | "custom" | null;
  memory_min_mb: number;
  memory_max_mb: number;
  recommended_memory_mb?: number | null;
  preset_jvm_args: string[];
  user_jvm_args: string[];
  window?: GameWindow | null;
  pack?: PackLink | null;
  java_overrides?: unknown;
}

export interface GameWindow {
  width: number;
  height: number;
  fullscreen: boolean;
}

export type Phase =
  "idle" | "preparing" | "ready" | "running" | "stopping" | "stopped" | "exited" | "failed";

export interface LaunchProgress {
  label: string;
  completed: number;
  total?: number | null;
  unit: "bytes" | "files";
}

export interface LogMessage {
  source: "launcher" | "game";
  text: string;
  timestamp?: number | null;
}

export interface Status {
  revision: number;
  log_session: number;
  playtime_seconds: number;
  has_played: boolean;
  phase: Phase;
  message?: string | null;
  pid?: number | null;
  exit_code?: number | null;
  logs?: LogMessage[] | null;
  progress?: LaunchProgress | null;
}

export interface LivePage {
  session: number;
  next: number;
  total: number;
  messages: LogMessage[];
}

export interface LogFile {
  name: string;
  modified: number;
}

export interface SavedLog {
  lines: string[];
  truncated: boolean;
}

export type LogSource = { live: { session: number } } | { saved: { name: string } };

export interface RecentPlay {
  kind: "singleplayer" | "multiplayer";
  id: Uuid;
  instance_id: Uuid;
  game_version: string;
  target: string;
  name: string;
  last_played: string;
  icon?: string | null;
}

export interface GameVersion {
  id: string;
  kind: string;
}

export interface LoaderVersion {
  version: string;
  latest: boolean;
  recommended: boolean;
}

export interface Settings {
  minimizeOnLaunch: boolean;
  restoreOnExit: boolean;
  memoryMode: "auto" | "custom";
  memoryMinMb: number;
  memoryMaxMb: number;
  window: GameWindow;
  javaOverrides: Record<string, string>;
  jvmArgs: string[];
  cacheRetentionDays: number | null;
  automaticUpdateDownloads: boolean;
  updateChannel: "stable" | "preview" | "development";
}

export interface MemoryAdvice {
  total: number;
  ceiling: number;
  minimum: number;
  maximum: number;
  requested: number;
  comfortableLimit: number;
  packRecommendation: boolean;
}

export interface ServerStatus {
  available: boolean;
  players?: number | null;
  maximum?: number | null;
  icon?: string | null;
  description?: unknown;
  checked_at: number;
}

export interface ManualDownload {
  id: string;
  name: string;
  filename: string;
  icon?: string | null;
  url: string;
  verified: boolean;
}

export interface UpdateView {
  revision: number;
  currentVersion: string;
  channel: "stable" | "preview" | "development";
  phase:
    | "disabled"
    | "current"
    | "available"
    | "checking"
    | "downloading"
    | "ready"
    | "installing"
    | "error";
  version?: string | null;
  notes?: string | null;
  downloaded: number;
  total?: number | null;
  error?: string | null;
}

export interface LaunchPlan {
  java: string;
  directory: string;
  args: string[];
  game_version: string;
  main_class: string;
}

export type WardrobeChange =
  | { kind: "skin"; png: number[]; model: SkinModel }
  | { kind: "texture"; url: string; model: SkinModel }
  | { kind: "cape"; id: string | null };

export interface StatusEvent {
  id: Uuid;
  status: Status;
}

// Screenshots

export interface Screenshot {
  instanceId: Uuid;
  instanceName: string;
  filename: string;
  modified: number;
  size: number;
  key: string;
}

export interface Gallery {
  shots: Screenshot[];
  unavailable: string[];
}

// Storage

export interface CleanupPreview {
  bytes: number;
  candidates: string[];
}

export interface StorageReport {
  root: string;
  totalBytes: number;
  availableBytes: number;
  sharedSavingsBytes: number;
  categories: Record<string, number>;
  instances: { id: Uuid; name: string; privateBytes: number; sharedBytes: number }[];
  archives: CleanupPreview;
  mods: CleanupPreview;
  cleanupPaused: boolean;
}

export type CleanupKind = "archives" | "mods";

export interface Cleanup {
  removedBytes: number;
  removedFiles: number;
}

// Friends

export type Availability = "online" | "busy" | "invisible";

export interface Player {
  id: Uuid;
  name: string;
}

export interface Contact extends Player {
  online: boolean;
  busy: boolean;
  playing?: { modpack?: { name: string; icon_url?: string | null } | null } | null;
  playing_seconds: number;
}

export interface Privacy {
  visible: boolean;
  requests: boolean;
}

export interface Snapshot {
  privacy: Privacy;
  availability?: Availability | null;
  friends: Contact[];
  incoming: Player[];
  outgoing: Player[];
  blocked: Player[];
  online: number;
}

export type FriendAction =
  | { type: "request"; name: string }
  | { type: "accept" | "decline" | "cancel" | "remove" | "block" | "unblock"; player: Uuid }
  | ({ type: "privacy" } & Privacy)
  | { type: "set_availability"; status: Availability };
