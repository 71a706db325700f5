// Every modpack install the interface started or that the native side reports as interrupted,
// driven through `install_pack` with a progress channel, and its texts and meters.
import { errorText } from "../bridge/errors";
import * as commands from "../bridge/commands";
import type { Instance, PackProgress, PackSource, PendingPackInstall } from "../bridge/records";
import { formatBytes } from "./format";
import { Store } from "../store/store";
import type { KeyValueStorage } from "../store/storage";
import { announceContentChanged } from "./contentEvents";

export type { PackProgress, PackSource };

export interface PackInstall {
  id: string;
  source: PackSource;
  target?: string;
  title: string;
  version?: string;
  icon?: string;
  last_requested_ms?: number;
  state: "working" | "paused" | "failed" | "done";
  progress: PackProgress;
  pauseRequested: boolean;
  error?: string;
}

export interface PackRequest {
  source: PackSource;
  title: string;
  version?: string | undefined;
  icon?: string | undefined;
  target?: string | undefined;
}

export const FEATURED_KEY = "orvane-featured-pack";
const STALL_MS = 5_000;

export function freshProgress(checkpoint?: { bytes: number; total: number }): PackProgress {
  return {
    stage: "Resolving pack version",
    phase: null,
    overrides_total: 0,
    overrides_completed: 0,
    verified_bytes: 0,
    completed: 0,
    total: null,
    bytes: 0,
    total_bytes: null,
    bytes_per_second: null,
    ...(checkpoint ? { resume_checkpoint: checkpoint } : {}),
  };
}

export const installKey = (install: { target?: string | undefined; source: PackSource }) =>
  install.target !== undefined ? `update:${install.target}` : JSON.stringify(install.source);

/** The installs still under way: working, paused or failed. */
export const unfinishedInstalls = (packs: readonly PackInstall[]) =>
  packs.filter((install) => install.state !== "done");

/** The catalogue an install comes from, or null for a local archive. */
export const sourceProvider = (install: Pick<PackInstall, "source">) =>
  "local" in install.source ? null : "curseforge" in install.source ? "curseforge" : "modrinth";

export const missingManualFiles = (install: PackInstall) =>
  (install.progress.manual_files ?? []).filter((file) => !file.verified).length;

const verifying = (progress: PackProgress) =>
  !!progress.total_bytes &&
  progress.bytes >= progress.total_bytes &&
  progress.verified_bytes < progress.bytes;

export function packStatusLabel(install: PackInstall): string {
  const progress = install.progress;
  if (install.state === "paused") return "Installation paused";
  if (install.state === "failed") return install.error || "Installation failed";
  if (install.state === "done") return "Instance ready";
  if (install.pauseRequested) return "Pausing…";
  if (progress.waiting_for_files) return "Waiting for manual downloads";
  if (progress.resume_checkpoint) return "Resuming installation";
  if (verifying(progress)) {
    if (progress.phase === "archive") return "Verifying pack archive";
    if (progress.phase === "files") return "Verifying and placing files";
  }
  return progress.stage;
}

/** The state text of views that name a failure apart from its error text. */
export const packStateText = (install: PackInstall): string =>
  install.state === "failed" ? "Installation failed" : packStatusLabel(install);

const fraction = (a: number, b: number | null | undefined) =>
  !b || b <= 0 ? 0 : Math.min(1, Math.max(0, a / b));

export function packProgressPercent(install: PackInstall): number {
  const progress = install.progress;
  const base = "local" in install.source ? 0 : 5;
  const checkpoint = progress.resume_checkpoint;
  let percent: number;
  if (install.state === "done") percent = 100;
  else if (progress.phase === "saving") percent = 99;
  else if (progress.phase === "finalizing") percent = 98;
  else if (progress.phase === "files" || progress.phase === "overrides" || checkpoint) {
    const inFiles = progress.phase === "files" || progress.phase === "overrides";
    const done = Math.max(checkpoint?.bytes ?? 0, inFiles ? progress.bytes : 0);
    const total = checkpoint?.total ?? progress.total_bytes;
    const files = total === 0 && progress.phase === "overrides" ? 1 : fraction(done, total);
    percent =
      base +
      (95 - base) * files +
      3 * fraction(progress.overrides_completed, progress.overrides_total);
  } else if (progress.total_bytes != null)
    percent = base * fraction(progress.bytes, progress.total_bytes);
  else percent = 0;
  return Math.min(100, Math.floor(percent));
}

export interface PackMeter {
  value: number;
  max: number;
  label: string;
}

/** The whole-percent meter of an install, labelled "{n}% installed". */
export function packPercentMeter(install: PackInstall): PackMeter {
  const percent = packProgressPercent(install);
  return { value: percent, max: 100, label: `${percent}% installed` };
}

const bytes = (value: number) => formatBytes(value, "fixed");

export function packProgressBar(install: PackInstall): PackMeter | undefined {
  const progress = install.progress;
  const checkpoint = progress.resume_checkpoint;
  if (checkpoint) {
    const value =
      progress.phase === "files" ? Math.max(checkpoint.bytes, progress.bytes) : checkpoint.bytes;
    return { value, max: checkpoint.total, label: `${bytes(value)} / ${bytes(checkpoint.total)}` };
  }
  if (install.state === "working") {
    if (progress.waiting_for_files) {
      const missing = missingManualFiles(install);
      return {
        value: progress.bytes,
        max: progress.total_bytes || 1,
        label: `${missing} ${missing === 1 ? "file" : "files"} needed`,
      };
    }
    if (progress.phase === "overrides" && progress.overrides_total > 0 && progress.total != null)
      return {
        value: progress.overrides_completed,
        max: progress.overrides_total,
        label: `${progress.overrides_completed.toLocaleString()} / ${progress.overrides_total.toLocaleString()} overrides`,
      };
    if ((progress.phase !== "archive" && progress.phase !== "files") || verifying(progress))
      return undefined;
  }
  if (progress.total_bytes)
    return {
      value: progress.bytes,
      max: progress.total_bytes,
      label: `${bytes(progress.bytes)} / ${bytes(progress.total_bytes)}`,
    };
  if (progress.total)
    return {
      value: progress.completed,
      max: progress.total,
      label: `${progress.completed} / ${progress.total} files`,
    };
  return undefined;
}

export function packTransferRate(
  install: PackInstall,
): { speed: string; left: string } | undefined {
  const progress = install.progress;
  const checkpoint = progress.resume_checkpoint;
  if (
    install.state !== "working" ||
    install.pauseRequested ||
    progress.waiting_for_files ||
    !progress.bytes_per_second ||
    !progress.total_bytes ||
    (progress.phase !== "archive" && progress.phase !== "files") ||
    (checkpoint && progress.phase !== "files")
  )
    return undefined;
  const remaining = progress.total_bytes - Math.max(progress.bytes, checkpoint?.bytes ?? 0);
  if (remaining <= 0) return undefined;
  let seconds = Math.ceil(remaining / (progress.bytes_per_second * 0.85));
  const step = seconds < 60 ? 5 : seconds < 300 ? 15 : seconds < 600 ? 30 : 60;
  seconds = Math.ceil(seconds / step) * step;
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  const left = [minutes > 0 ? `${minutes} min` : "", rest > 0 ? `${rest}s` : ""]
    .filter((part) => part !== "")
    .join(" ");
  return { speed: `${formatBytes(progress.bytes_per_second, "fixed")}/s`, left: `${left} left` };
}

// The tracker

export interface PackTrackerState {
  packs: PackInstall[];
  featuredId: string | undefined;
  restoring: boolean;
}

export interface PackTrackerOptions {
  native: boolean;
  storage: KeyValueStorage;
  onInstalled: (instance: Instance) => void;
  forget: (id: string) => void;
  toast: (title: string, description: string) => void;
  refreshMembership?: (id: string) => void;
  newId?: () => string;
}

export class PackInstallTracker {
  readonly store: Store<PackTrackerState>;
  private readonly keys = new Map<string, string>();
  private readonly inFlight = new Set<string>();
  private alive = true;

  constructor(private readonly options: PackTrackerOptions) {
    this.store = new Store<PackTrackerState>({
      packs: [],
      featuredId: undefined,
      restoring: options.native,
    });
  }

  private get state() {
    return this.store.get();
  }

  private update(id: string, change: (install: PackInstall) => PackInstall): void {
    this.store.set((state) => ({
      packs: state.packs.map((install) => (install.id === id ? change(install) : install)),
    }));
  }

  private feature(id: string): void {
    this.store.set({ featuredId: id });
    try {
      this.options.storage.write(FEATURED_KEY, id);
    } catch {
      // Only the toolbar's first choice is lost.
    }
  }

  /** Lists the interrupted installs; runs each time the store starts, and then lives again. */
  async restore(): Promise<void> {
    this.alive = true;
    if (!this.options.native) return;
    try {
      const pending = await commands.pendingPackInstalls();
      if (!this.alive) return;
      const stored = this.options.storage.read(FEATURED_KEY);
      const latest = pending.reduce<PendingPackInstall | undefined>(
        (held, entry) => (!held || entry.last_requested_ms > held.last_requested_ms ? entry : held),
        undefined,
      );
      if (this.state.featuredId === undefined && latest) {
        const featured = pending.some((entry) => entry.id === stored) ? stored! : latest.id;
        this.store.set({ featuredId: featured });
      }
      const restored: PackInstall[] = [];
      for (const entry of pending) {
        const record: PackInstall = {
          id: entry.id,
          source: entry.source,
          title: entry.title,
          ...(entry.update != null ? { target: entry.id } : {}),
          ...(entry.version != null ? { version: entry.version } : {}),
          ...(entry.icon != null ? { icon: entry.icon } : {}),
          last_requested_ms: entry.last_requested_ms,
          state: "paused",
          progress: { ...freshProgress(entry.checkpoint ?? undefined), stage: "Paused" },
          pauseRequested: false,
        };
        const key = installKey(record);
        if (this.keys.has(key)) continue;
        this.keys.set(key, record.id);
        restored.push(record);
      }
      this.store.set((state) => ({ packs: [...restored, ...state.packs], restoring: false }));
    } catch (error) {
      if (!this.alive) return;
      this.options.toast("Couldn’t load interrupted installs", errorText(error));
      this.store.set({ restoring: false });
    }
  }

  stop(): void {
    this.alive = false;
  }

  start(request: PackRequest): string {
    const key = installKey(request);
    const held = this.keys.get(key);
    if (held !== undefined) return held;
    const id = request.target ?? this.options.newId?.() ?? crypto.randomUUID();
    const record: PackInstall = {
      id,
      source: request.source,
      title: request.title,
      ...(request.target !== undefined ? { target: request.target } : {}),
      ...(request.version !== undefined ? { version: request.version } : {}),
      ...(request.icon !== undefined ? { icon: request.icon } : {}),
      state: "working",
      progress: freshProgress(),
      pauseRequested: false,
    };
    this.keys.set(key, id);
    this.store.set((state) => ({
      packs: [...state.packs.filter((install) => install.id !== id), record],
    }));
    void this.run(record);
    return id;
  }

  retry(install: PackInstall): void {
    void this.run(install);
  }

  private async run(install: PackInstall): Promise<void> {
    const id = install.id;
    if (this.inFlight.has(id)) return;
    this.inFlight.add(id);
    this.feature(id);
    const progress = install.progress;
    const checkpoint =
      progress.resume_checkpoint ??
      (progress.total != null && progress.total_bytes && progress.verified_bytes > 0
        ? { bytes: progress.verified_bytes, total: progress.total_bytes }
        : undefined);
    this.update(id, (held) => {
      const next: PackInstall = {
        ...held,
        state: "working",
        pauseRequested: false,
        progress: freshProgress(checkpoint),
      };
      delete next.error;
      return next;
    });
    let open = true;
    let stall: ReturnType<typeof setTimeout> | undefined;
    const onProgress = (message: PackProgress) => {
      if (!open) return;
      clearTimeout(stall);
      this.update(id, (held) => ({ ...held, progress: message }));
      if (message.bytes_per_second) {
        stall = setTimeout(() => {
          if (!open) return;
          this.update(id, (held) =>
            held.progress === message
              ? { ...held, progress: { ...message, bytes_per_second: null } }
              : held,
          );
        }, STALL_MS);
      }
    };
    try {
      const result = await commands.installPack(
        {
          id,
          source: install.source,
          ...(install.target !== undefined ? { update: {} } : {}),
          title: install.title,
          ...(install.version !== undefined ? { version: install.version } : {}),
          ...(install.icon !== undefined ? { icon: install.icon } : {}),
        },
        onProgress,
      );
      if ("paused" in result) {
        this.update(id, (held) => ({
          ...held,
          state: "paused",
          progress: result.paused,
          pauseRequested: false,
        }));
      } else {
        this.options.onInstalled(result.installed);
        this.update(id, (held) => ({ ...held, state: "done" }));
        this.keys.delete(installKey(install));
        announceContentChanged(id);
        this.options.refreshMembership?.(id);
      }
    } catch (error) {
      this.update(id, (held) => ({ ...held, state: "failed", error: errorText(error) }));
    } finally {
      open = false;
      clearTimeout(stall);
      this.inFlight.delete(id);
    }
  }

  async pause(id: string): Promise<void> {
    if (!this.inFlight.has(id)) return;
    this.feature(id);
    this.update(id, (held) => ({ ...held, pauseRequested: true }));
    try {
      const paused = await commands.pausePackInstall(id);
      if (!paused) this.update(id, (held) => ({ ...held, pauseRequested: false }));
    } catch (error) {
      this.update(id, (held) => ({ ...held, pauseRequested: false }));
      this.options.toast("Couldn’t pause installation", errorText(error));
    }
  }

  async dismiss(id: string): Promise<boolean> {
    const install = this.state.packs.find((entry) => entry.id === id);
    if (!install || this.inFlight.has(id)) return false;
    if (install.state !== "done") {
      try {
        await commands.dismissPackInstall(id);
      } catch (error) {
        this.options.toast("Couldn’t dismiss installation", errorText(error));
        return false;
      }
      if (install.target === undefined) this.options.forget(id);
    }
    const key = installKey(install);
    if (this.keys.get(key) === id) this.keys.delete(key);
    this.store.set((state) => ({ packs: state.packs.filter((entry) => entry.id !== id) }));
    return true;
  }
}
