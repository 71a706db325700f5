// Typed calls of every native command the interface uses. Argument keys are camelCase.
import type {
  AuthView,
  Cleanup,
  CleanupKind,
  FriendAction,
  Gallery,
  Player,
  Screenshot,
  SkinView,
  Snapshot,
  StorageReport,
  ContentKind,
  GameVersion,
  Instance,
  LaunchPlan,
  LivePage,
  LoaderKind,
  LoaderVersion,
  LogFile,
  LogSource,
  ManualDownload,
  MemoryAdvice,
  RecentPlay,
  SavedLog,
  ServerStatus,
  Settings,
  Status,
  StatusEvent,
  UpdateView,
  Uuid,
  WardrobeChange,
} from "./records";
import { invoke, listen } from "./wire";

// Instances and games
export const instances = () => invoke<Instance[]>("instances");
export const status = (id: Uuid) => invoke<Status>("status", { id });
export const createInstance = (name: string, gameVersion: string) =>
  invoke<Instance>("create_instance", { name, gameVersion });
export const deleteInstance = (id: Uuid) => invoke<null>("delete_instance", { id });
export const saveInstance = (instance: Instance) => invoke<Instance>("save_instance", { instance });
export const unlinkModpack = (id: Uuid) => invoke<Instance>("unlink_modpack", { id });
export const openInstanceFolder = (id: Uuid, kind?: ContentKind) =>
  invoke<null>("open_instance_folder", kind ? { id, kind } : { id });
export const contentCount = (id: Uuid) => invoke<number>("content_count", { id });
export const gameVersions = () => invoke<GameVersion[]>("game_versions");
export const loaderVersions = (game: string, kind: Exclude<LoaderKind, "vanilla">) =>
  invoke<LoaderVersion[]>("loader_versions", { game, kind });
export const recentPlays = () => invoke<RecentPlay[]>("recent_plays");
export const serverStatus = (id: Uuid) => invoke<ServerStatus>("server_status", { id });
export const memoryAdvice = (recommendation: number | null, modded: boolean) =>
  invoke<MemoryAdvice>("memory_advice", { recommendation, modded });

export interface PrepareRequest {
  id: Uuid;
  launch: boolean;
  recent?: Uuid;
  clickedAt?: number;
}
/** `recent` and `clickedAt` are left out, not sent as null, when not given. */
export const prepare = ({ id, launch, recent, clickedAt }: PrepareRequest) =>
  invoke<LaunchPlan>("prepare", {
    id,
    launch,
    ...(recent !== undefined ? { recent } : {}),
    ...(clickedAt !== undefined ? { clickedAt } : {}),
  });
export const stop = (id: Uuid) => invoke<null>("stop", { id });
export const openLogWindow = (id: Uuid) => invoke<null>("open_log_window", { id });

// Logs
export const liveLogPage = (id: Uuid, session: number, offset: number) =>
  invoke<LivePage>("live_log_page", { id, session, offset });
export const logFiles = (id: Uuid) => invoke<LogFile[]>("log_files", { id });
export const readLogFile = (id: Uuid, name: string) =>
  invoke<SavedLog>("read_log_file", { id, name });
export const shareLog = (id: Uuid, source: LogSource) =>
  invoke<string>("share_log", { id, source });

// Content installs
export interface ContentInstallRequest {
  kind: ContentKind;
  curseforge: boolean;
  id: Uuid;
  version: string;
  projects?: string[];
}
export const installContent = (request: ContentInstallRequest) =>
  invoke<number>("install_content", { ...request });
export const contentRequirements = (
  command: "content_requirements" | "curseforge_requirements",
  id: Uuid,
  kind: ContentKind,
  version: string,
) => invoke<ManualDownload[]>(command, { id, kind, version, path: null, optional: true });

// Accounts
export const accountState = () => invoke<AuthView>("account_state");
export const account = () => invoke<AuthView>("account");
export const beginSignIn = () => invoke<AuthView | null>("begin_sign_in");
export const cancelSignIn = () => invoke<null>("cancel_sign_in");
export const selectAccount = (uuid: Uuid) => invoke<AuthView>("select_account", { uuid });
export const removeAccount = (uuid: Uuid) => invoke<AuthView>("remove_account", { uuid });
export const rememberAccount = () => invoke<AuthView>("remember_account");
export const changeWardrobe = (uuid: Uuid, change: WardrobeChange) =>
  invoke<AuthView>("change_wardrobe", { uuid, change });

// Skins
export const lookupSkin = (username: string) => invoke<SkinView>("lookup_skin", { username });
export const skinPng = (skin: SkinView) => invoke<number[]>("skin_png", { skin });
export const exportSkinPng = (name: string, png: number[], model: SkinView["model"]) =>
  invoke<null>("export_skin_png", { name, png, model });

// Friends
export const socialSnapshot = (account: Uuid) => invoke<Snapshot>("social_snapshot", { account });
export const socialCount = () => invoke<number>("social_count");
export const socialChange = (account: Uuid, action: FriendAction) =>
  invoke<null>("social_change", { account, action });
export const lookupPlayer = (username: string) =>
  invoke<Player | null>("lookup_player", { username });
export const playerSkin = (id: Uuid) => invoke<SkinView | null>("player_skin", { id });

// Screenshots
export const screenshots = () => invoke<Gallery>("screenshots");
export const deleteScreenshot = ({ instanceId, key, modified, size }: Screenshot) =>
  invoke<null>("delete_screenshot", { instanceId, key, modified, size });

// Storage
export const cachedStorageUsage = () => invoke<StorageReport | null>("cached_storage_usage");
export const storageUsage = () => invoke<StorageReport>("storage_usage");
export const cleanupStorage = (kind: CleanupKind, candidates: string[]) =>
  invoke<Cleanup>("cleanup_storage", { kind, candidates });
export const openStorageFolder = () => invoke<null>("open_storage_folder");

// Launcher settings and updates
export const launcherSettings = () => invoke<Settings>("launcher_settings");
export const saveLauncherSettings = (settings: Settings) =>
  invoke<Settings>("save_launcher_settings", { settings });
export const developmentAccess = () => invoke<boolean>("development_access");
export const launcherUpdateStatus = () => invoke<UpdateView>("launcher_update_status");
export const checkLauncherUpdate = (force: boolean) =>
  invoke<null>("check_launcher_update", { force });
export const downloadLauncherUpdate = () => invoke<null>("download_launcher_update");
export const installLauncherUpdate = () => invoke<null>("install_launcher_update");

// Events
export const onLauncherStatus = (handler: (event: StatusEvent) => void) =>
  listen<StatusEvent>("launcher-status", handler);
export const onLauncherUpdate = (handler: (view: UpdateView) => void) =>
  listen<UpdateView>("launcher-update", handler);
export const onDownloadCacheCleaned = (handler: () => void) =>
  listen<null>("download-cache-cleaned", () => handler());
