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
  CatalogueKind,
  CatalogueProvider,
  Category,
  ContentFile,
  ContentListing,
  ContentMembership,
  CurseForgeMetadata,
  DependencyPreview,
  FileStatistics,
  ModrinthDetails,
  ModUpdateReview,
  PackInstallRequest,
  PackOutcome,
  PackProgress,
  PendingPackInstall,
  RemovedContent,
  SearchOptions,
  SearchResult,
  TeamMember,
  UpdatePreview,
  UpdateSelection,
  VersionChoices,
  VersionRecord,
} from "./records";
import { invoke, listen, openChannel } from "./wire";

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

// Catalogues
export const curseForgeAvailable = () => invoke<boolean>("curseforge_available");
export const providerSearch = (
  provider: CatalogueProvider,
  query: string,
  kind: CatalogueKind,
  id: Uuid | null,
  offset: number,
  options: SearchOptions,
) => invoke<SearchResult>(`${provider}_search`, { query, kind, id, offset, options });
export const modrinthCategories = () => invoke<Category[]>("modrinth_categories");
export const curseForgeCategories = (kind: CatalogueKind) =>
  invoke<Category[]>("curseforge_categories", { kind });
export const providerVersions = (provider: CatalogueProvider, project: string, id: Uuid | null) =>
  invoke<VersionRecord[]>(`${provider}_versions`, { project, id });
export const modrinthDiscoveryDetails = (ids: string[]) =>
  invoke<ModrinthDetails[]>("modrinth_discovery_details", { ids });
export const modrinthProjectMembers = (project: string) =>
  invoke<TeamMember[]>("modrinth_project_members", { project });
export const curseForgeProjectMetadata = (project: string) =>
  invoke<CurseForgeMetadata>("curseforge_project_metadata", { project });
export const curseForgeProjectDescription = (project: string) =>
  invoke<string>("curseforge_project_description", { project });
export const curseForgeVersionDownloads = (project: string, page: number) =>
  invoke<FileStatistics[]>("curseforge_version_downloads", { project, page });
export const projectVersionChangelog = (project: string, version: string) =>
  invoke<string>("project_version_changelog", { project, version });
export const providerProjectIcon = (project: string) =>
  invoke<string | null>("provider_project_icon", { project });
export const videoPlayerBase = () => invoke<string>("youtube_player_base");
export const identifyModrinthProjects = (hashes: string[]) =>
  invoke<Record<string, string>>("identify_modrinth_projects", { hashes });

// Installed content
export const contentListing = (id: Uuid, kind: ContentKind, bundled: boolean | null) =>
  invoke<ContentListing>("content_listing", { id, kind, bundled });
export const changeContent = (
  id: Uuid,
  kind: ContentKind,
  filename: string,
  action: "enable" | "disable",
) => invoke<null>("change_content", { id, kind, filename, action });
export const setContentManaged = (
  id: Uuid,
  kind: ContentKind,
  filename: string,
  managed: boolean,
) => invoke<null>("set_content_managed", { id, kind, filename, managed });
export const importContent = (id: Uuid, kind: ContentKind, path: string) =>
  invoke<null>("import_content", { id, kind, path });
export interface RemovalRequest {
  id: Uuid;
  kind: ContentKind;
  filename: string;
  includeDependents: boolean;
  expectedDependents: string[];
  cleanupDependencies: string[];
}
export const removeContent = (request: RemovalRequest) =>
  invoke<RemovedContent>("remove_content", { ...request });
export const undoContentRemoval = (id: Uuid, kind: string, batch: Uuid) =>
  invoke<string[]>("undo_content_removal", { id, kind, batch });
export const finishModRemoval = (id: Uuid, batch: Uuid) =>
  invoke<null>("finish_mod_removal", { id, batch });
export const contentIcons = (id: Uuid, kind: string, filenames: string[]) =>
  invoke<Record<string, string | null>>("content_icons", { id, kind, filenames });
export const contentIdentityFiles = (id: Uuid, kind: string, filenames: string[]) =>
  invoke<ContentFile[]>("content_identity_files", {
    id,
    kind,
    filenames,
  });
export const contentMembershipStamp = (id: Uuid, kind: string) =>
  invoke<string>("content_membership_stamp", { id, kind });
export const contentMembership = (id: Uuid, kind: string) =>
  invoke<ContentMembership>("content_membership", { id, kind });
export const indexedProjectMatches = (kind: string, projects: string[]) =>
  invoke<Record<string, boolean>>("indexed_project_matches", { kind, projects });
export const checkProjectMembership = (id: Uuid, kind: string, projects: string[]) =>
  invoke<boolean>("check_project_membership", { id, kind, projects });
export const instanceLastPlayed = () => invoke<Record<string, number>>("instance_last_played");
export const contentVersions = (
  id: Uuid,
  project: string,
  curseforge: boolean,
  kind: ContentKind,
) => invoke<VersionRecord[]>("content_versions", { id, project, curseforge, kind });
export const contentInstallPlan = (
  id: Uuid,
  version: string,
  kind: ContentKind,
  curseforge: boolean,
) => invoke<DependencyPreview[]>("content_install_plan", { id, version, kind, curseforge });
export const importCurseForgeDownload = (version: string, path: string) =>
  invoke<null>("import_curseforge_download", { version, path });

// Mod updates
export const checkModUpdates = (id: Uuid) => invoke<ModUpdateReview>("check_mod_updates", { id });
export const installedModVersions = (id: Uuid, filename: string) =>
  invoke<VersionChoices>("installed_mod_versions", { id, filename });
export const previewModUpdates = (id: Uuid, selected: UpdateSelection[]) =>
  invoke<UpdatePreview>("preview_mod_updates", { id, selected });
export const applyModUpdates = (id: Uuid, selected: UpdateSelection[], dependencies: string[]) =>
  invoke<null>("apply_mod_updates", { id, selected, dependencies });

// Modpack installs
export const pendingPackInstalls = () => invoke<PendingPackInstall[]>("pending_pack_installs");
/** Runs one pack install; every progress record comes to `onProgress` in order until it ends. */
export async function installPack(
  request: PackInstallRequest,
  onProgress: (progress: PackProgress) => void,
): Promise<PackOutcome> {
  const channel = openChannel<PackProgress>(onProgress);
  try {
    return await invoke<PackOutcome>("install_pack", { request, progress: channel.argument });
  } finally {
    channel.close();
  }
}
export const pausePackInstall = (id: Uuid) => invoke<boolean>("pause_pack_install", { id });
export const dismissPackInstall = (id: Uuid) => invoke<null>("dismiss_pack_install", { id });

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
