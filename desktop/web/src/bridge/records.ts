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
  url: string;
  sha1: string;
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
  /** Left out while the friend is not playing. */
  playing_seconds?: number;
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

// Catalogues

export type CatalogueProvider = "modrinth" | "curseforge";
/** A content kind of the catalogues: the installed kinds and modpacks. */
export type CatalogueKind = ContentKind | "modpack";

export interface CatalogueProject {
  project_id: string;
  slug: string;
  title: string;
  author: string;
  description: string;
  icon_url?: string | null;
  downloads: number;
  follows: number;
  date_modified: string;
  date_created: string;
  client_side: string;
  server_side: string;
  categories: string[];
  display_categories: string[];
  source_url?: string | null;
  project_links?: string[] | null;
  latest_hashes?: string[] | null;
}

export interface SearchResult {
  hits: CatalogueProject[];
  total_hits: number;
  offset: number;
}

export interface SearchOptions {
  game: string | null;
  loaders: string[];
  categories: string[];
  index: string;
  limit: number;
}

export interface Category {
  title?: string | null;
  name: string;
  project_type: string;
  header?: string | null;
  icon?: string | null;
}

export interface VersionFile {
  primary?: boolean;
  filename?: string;
  url?: string;
  size?: number;
  hashes?: { sha1?: string | null; sha512?: string | null } | null;
}

/** A provider-neutral version record of a project. */
export interface VersionRecord {
  id: string;
  name: string;
  version_number?: string | null;
  version_type?: string | null;
  loaders?: string[] | null;
  game_versions?: string[] | null;
  date_published?: string | null;
  downloads?: number | null;
  dependencies?:
    { project_id?: string | null; version_id?: string | null; dependency_type: string }[] | null;
  project_id?: string;
  files?: VersionFile[];
  environment?: string;
}

export interface GalleryImage {
  url: string;
  title?: string | null;
  description?: string | null;
  featured?: boolean;
}

export interface ModrinthDetails {
  id: string;
  body?: string | null;
  gallery?: GalleryImage[] | null;
  source_url?: string | null;
  issues_url?: string | null;
  wiki_url?: string | null;
  discord_url?: string | null;
  donation_urls?: { platform?: string | null; url: string }[] | null;
  license?: { id?: string | null; url?: string | null } | null;
}

export interface CurseForgeMetadata {
  id: number;
  gameId: number;
  screenshots?: GalleryImage[] | null;
  authors?: { name: string; url?: string | null; avatarUrl?: string | null }[] | null;
  links?: {
    websiteUrl?: string | null;
    wikiUrl?: string | null;
    issuesUrl?: string | null;
    sourceUrl?: string | null;
  } | null;
}

export interface TeamMember {
  user: { username: string; avatar_url?: string | null };
  role?: string | null;
}

export interface FileStatistics {
  id: number;
  projectId: number;
  totalDownloads: number;
  dateCreated: string;
}

/** A version that an install brings along. */
export interface DependencyPreview {
  project_id: string;
  id: string;
  name: string;
}

// Installed content

export interface ContentFile {
  filename: string;
  enabled: boolean;
  size: number;
  sha512?: string | null;
  project_id?: string | null;
  storage?: unknown;
  is_directory: boolean;
  bundled: boolean;
  dependency: boolean;
  kept: boolean;
  required_by?: string[] | null;
}

export interface ContentDetails {
  filename: string;
  name?: string | null;
  version?: string | null;
  icon_key?: string | null;
  file_key?: string | null;
}

export interface ContentListing {
  files: ContentFile[];
  details: ContentDetails[];
}

export interface ContentMembership {
  projects: string[];
  hashes: string[];
}

export interface RemovedContent {
  batch: Uuid;
  filenames: string[];
  managed_dependencies: string[];
}

// Mod updates

export interface UpdateOption {
  id: string;
  label: string;
  version_type?: string | null;
}

export interface ModUpdate {
  filename: string;
  from: string;
  to: string;
  current?: string | null;
  available?: string | null;
  versions: UpdateOption[];
}

export interface ModUpdateReview {
  updates: ModUpdate[];
  blocked: Record<string, string>;
  incomplete: boolean;
}

export interface VersionChoices {
  installed: VersionRecord;
  versions: VersionRecord[];
  recommended?: string | null;
}

export interface UpdateSelection {
  filename: string;
  from: string;
  to: string;
}

export interface UpdatePreview {
  dependencies: DependencyPreview[];
  manual: ManualDownload[];
}

// Modpack installs

export type PackSource = { modrinth: string } | { curseforge: string } | { local: string };

export interface PackCheckpoint {
  bytes: number;
  total: number;
}

export interface PackProgress {
  stage: string;
  phase?: "resolving" | "archive" | "files" | "overrides" | "finalizing" | "saving" | null;
  overrides_total: number;
  overrides_completed: number;
  waiting_for_files?: boolean | null;
  manual_files?: ManualDownload[] | null;
  completed: number;
  total?: number | null;
  bytes: number;
  total_bytes?: number | null;
  verified_bytes: number;
  bytes_per_second?: number | null;
  resume_checkpoint?: PackCheckpoint | null;
}

export interface PackInstallRequest {
  id: Uuid;
  source: PackSource;
  update?: Record<string, never>;
  title: string;
  version?: string;
  icon?: string;
}

export type PackOutcome = { paused: PackProgress } | { installed: Instance };

export interface PendingPackInstall {
  id: Uuid;
  update?: object | null;
  title: string;
  source: PackSource;
  version?: string | null;
  icon?: string | null;
  checkpoint?: PackCheckpoint | null;
  last_requested_ms: number;
}
