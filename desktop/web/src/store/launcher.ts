// The launcher state store: instances and statuses, jobs, recent plays, the version catalogue,
// instance groups and the self-update view, with every long-lived poll of the native side.
import * as commands from "../bridge/commands";
import { errorText } from "../bridge/errors";
import type { GameVersion, Instance, LaunchPlan, RecentPlay } from "../bridge/records";
import * as groupRules from "../lib/groups";
import type { GroupEdit, InstanceGroup, Placement } from "../lib/groups";
import { announceContentChanged } from "../lib/contentEvents";
import { warmMembership } from "../lib/membership";
import {
  missingManualFiles,
  packStatusLabel,
  PackInstallTracker,
  type PackInstall,
} from "../lib/packInstalls";
import { PeriodicTask } from "../lib/periodicTask";
import { instanceBusyReason, mergeStatuses, type StatusMap } from "../lib/statuses";
import { AccountState, shownProfile } from "./auth";
import { contentJobKey, doneMessage, type Job, type JobKind, type JobOptions } from "./jobs";
import { SelfUpdates, type UpdateAction, type UpdatesData } from "./selfUpdates";
import { SocialClient } from "./social";
import { followStatuses } from "./statusRound";
import type { KeyValueStorage } from "./storage";
import { Store } from "./store";

export const PACK_JOB_PREFIX = "pack:";

/** The job under which a modpack install appears among the launcher's jobs. */
function packJob(install: PackInstall): Job {
  return {
    key: `${PACK_JOB_PREFIX}${install.id}`,
    kind: install.target !== undefined ? "update" : "pack",
    title: install.title,
    instanceId: install.id,
    ...(install.icon !== undefined ? { projectIcon: install.icon } : {}),
    state: install.state,
    message: packStatusLabel(install),
    ...(install.progress.manual_files ? { manualFiles: install.progress.manual_files } : {}),
    missingFiles: missingManualFiles(install),
  };
}

export const GROUPS_KEY = "orvane-instance-groups";
const PREVIEW_GROUPS_KEY = "orvane-preview-instance-groups";

export interface LauncherData {
  native: boolean;
  preview: boolean;
  instances: Instance[];
  instancesLoaded: boolean;
  error: string;
  statuses: StatusMap;
  statusError: string;
  jobs: Job[];
  reviewKey: string | undefined;
  recent: { entries: RecentPlay[]; error: string; now: number; loading: boolean };
  catalog: { versions: GameVersion[]; loading: boolean; error: string };
  groups: InstanceGroup[];
  groupEdit: GroupEdit | undefined;
  updates: UpdatesData;
  launchPlans: ReadonlyMap<string, LaunchPlan>;
  /** Players online on the makers' service, from the social client; null while unknown. */
  playersOnline: number | null;
}

export interface LauncherOptions {
  native: boolean;
  preview: boolean;
  storage: KeyValueStorage;
  toast: (title: string, description: string) => void;
  newId?: () => string;
  /** Warms the catalogue's first results once the store mounts. */
  prewarm?: () => void;
}

const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

export class Launcher {
  readonly store: Store<LauncherData>;
  readonly auth: AccountState;
  readonly packs: PackInstallTracker;
  readonly social: SocialClient;
  private readonly updates: SelfUpdates;
  private alive = false;
  private generation = 0;
  private readonly inFlight = new Set<string>();
  private tasks: PeriodicTask[] = [];
  private statusRound: (() => void) | undefined;
  private unsubscribers: (() => void)[] = [];

  constructor(private readonly options: LauncherOptions) {
    this.auth = new AccountState({ native: options.native, api: commands, toast: options.toast });
    this.packs = new PackInstallTracker({
      native: options.native,
      storage: options.storage,
      onInstalled: (instance) => this.upsert(instance),
      forget: (id) => void this.forgetInstance(id),
      toast: options.toast,
      refreshMembership: (id) => warmMembership(id, "mod"),
      ...(options.newId ? { newId: options.newId } : {}),
    });
    this.social = new SocialClient({ enabled: options.native, api: commands });
    this.store = new Store<LauncherData>({
      native: options.native,
      preview: options.preview,
      instances: [],
      instancesLoaded: !options.native,
      error: "",
      statuses: new Map(),
      statusError: "",
      jobs: [],
      reviewKey: undefined,
      recent: { entries: [], error: "", now: Date.now(), loading: options.native },
      catalog: { versions: [], loading: options.native, error: "" },
      groups: this.loadGroups(),
      groupEdit: undefined,
      updates: { view: undefined, error: "", access: undefined },
      launchPlans: new Map(),
      playersOnline: null,
    });
    this.updates = new SelfUpdates({
      read: () => this.data.updates,
      write: (updates) => this.store.set({ updates }),
      subscribe: (listener) => this.store.subscribe(listener),
      auth: this.auth,
    });
    let heldPacks = this.packs.store.get().packs;
    this.packs.store.subscribe(() => {
      const packs = this.packs.store.get().packs;
      if (packs === heldPacks) return;
      heldPacks = packs;
      this.setJobs(this.ownJobs());
    });
  }

  private get data() {
    return this.store.get();
  }

  start(): void {
    this.alive = true;
    this.options.prewarm?.();
    this.auth.mount();
    if (!this.options.native) return;
    this.startSocial();
    this.tasks.push(new PeriodicTask((isAlive) => this.pollRecent(isAlive), 10_000, 30_000));
    this.updates.start();
    this.tasks.push(
      new PeriodicTask((isAlive) => this.pollCatalog(isAlive), 300_000, 30_000),
      new PeriodicTask((isAlive) => this.pollInstances(isAlive), 30_000, 30_000),
    );
    void this.packs.restore();
    let held = this.data.instances;
    this.rebuildStatusRound();
    this.unsubscribers.push(
      this.store.subscribe(() => {
        if (this.data.instances !== held) {
          held = this.data.instances;
          this.rebuildStatusRound();
        }
      }),
    );
  }

  stop(): void {
    this.alive = false;
    this.auth.unmount();
    this.packs.stop();
    this.social.stop();
    for (const task of this.tasks) task.stop();
    this.tasks = [];
    this.updates.stop();
    this.statusRound?.();
    for (const unsubscribe of this.unsubscribers) unsubscribe();
    this.unsubscribers = [];
  }

  // Friends

  /** The social client follows the signed-in account while it is the profile shown. */
  private startSocial(): void {
    const follow = () => {
      const auth = this.auth.store.get();
      const account = auth.session?.account?.uuid;
      this.social.setAccount(
        account !== undefined && account === shownProfile(auth)?.uuid ? account : undefined,
      );
    };
    follow();
    this.social.start();
    this.unsubscribers.push(
      this.auth.store.subscribe(follow),
      this.social.store.subscribe(() =>
        this.store.set({ playersOnline: this.social.store.get().count ?? null }),
      ),
    );
  }

  // Instances

  async refresh(): Promise<void> {
    this.generation += 1;
    await this.tasks[2]?.refresh();
  }

  upsert(instance: Instance): void {
    this.generation += 1;
    const list = this.data.instances;
    const index = list.findIndex((held) => held.id === instance.id);
    this.store.set({
      instances:
        index < 0 ? [...list, instance] : list.map((held, i) => (i === index ? instance : held)),
    });
  }

  private async pollInstances(isAlive: () => boolean): Promise<boolean> {
    const generation = this.generation;
    try {
      const list = await commands.instances();
      if (isAlive() && this.generation === generation) {
        this.store.set({
          instances: sameJson(list, this.data.instances) ? this.data.instances : list,
          error: "",
        });
      }
      return true;
    } catch (error) {
      if (isAlive()) this.store.set({ error: errorText(error) });
      return false;
    } finally {
      if (isAlive()) this.store.set({ instancesLoaded: true });
    }
  }

  private rebuildStatusRound(): void {
    this.statusRound?.();
    this.statusRound = undefined;
    const ids = this.data.instances.map((instance) => instance.id);
    if (ids.length === 0) return;
    this.statusRound = followStatuses(ids, {
      apply: (pairs) => this.store.set({ statuses: mergeStatuses(this.data.statuses, pairs) }),
      answered: () => this.store.set({ statusError: "" }),
      failed: (statusError) => this.store.set({ statusError }),
    });
  }

  // Recent plays and the version catalogue

  private async pollRecent(isAlive: () => boolean): Promise<boolean> {
    try {
      const entries = await commands.recentPlays();
      if (!isAlive()) return true;
      const held = this.data.recent.entries;
      this.store.set({
        recent: {
          entries: sameJson(entries, held) ? held : entries,
          error: "",
          now: Date.now(),
          loading: false,
        },
      });
      return true;
    } catch (error) {
      if (isAlive())
        this.store.set({
          recent: { ...this.data.recent, error: errorText(error), loading: false },
        });
      return false;
    }
  }

  private async pollCatalog(isAlive: () => boolean): Promise<boolean> {
    try {
      const versions = await commands.gameVersions();
      if (!versions.some((version) => version.kind === "release"))
        throw new Error("No Minecraft releases were returned.");
      if (isAlive()) this.store.set({ catalog: { versions, loading: false, error: "" } });
      return true;
    } catch (error) {
      if (isAlive()) {
        const text = `Version catalog unavailable. Retrying automatically. ${errorText(error)}`;
        this.store.set({ catalog: { ...this.data.catalog, loading: false, error: text } });
      }
      return false;
    }
  }

  // Jobs

  async runJob<T>(
    kind: JobKind,
    key: string,
    title: string,
    task: () => Promise<T>,
    instanceId?: string,
    options: JobOptions = {},
  ): Promise<T | undefined> {
    if (this.inFlight.has(key)) return undefined;
    this.inFlight.add(key);
    const job: Job = {
      kind,
      key,
      title,
      ...(instanceId !== undefined ? { instanceId } : {}),
      ...(options.projectIcon !== undefined ? { projectIcon: options.projectIcon } : {}),
      ...(options.content !== undefined ? { content: options.content } : {}),
      state: "working",
      message: "Resolving and downloading files…",
    };
    this.setJobs([...this.ownJobs().filter((held) => held.key !== key), job]);
    const update = (changes: Partial<Job>) =>
      this.setJobs(
        this.ownJobs().map((held) => (held.key === key ? { ...held, ...changes } : held)),
      );
    try {
      const result = await task();
      if (Array.isArray(result)) {
        update({
          state: "paused",
          message: "Manual downloads required",
          manualFiles: result,
          missingFiles: result.length,
        });
        return result;
      }
      if (typeof result !== "number") this.upsert(result as Instance);
      if (instanceId !== undefined) announceContentChanged(instanceId);
      update({ state: "done", message: doneMessage(result, options.success) });
      return result;
    } catch (error) {
      if (options.failureTitle) this.options.toast(options.failureTitle, errorText(error));
      update({ state: "failed", message: errorText(error) });
      return undefined;
    } finally {
      this.inFlight.delete(key);
    }
  }

  installContent(
    request: commands.ContentInstallRequest,
    title: string,
    projectIcon?: string,
    review = false,
  ): void {
    const key = contentJobKey(request);
    const blocking = this.data.jobs.find(
      (job) => job.state === "working" && job.instanceId === request.id && job.key !== key,
    );
    const instance = this.data.instances.find((held) => held.id === request.id);
    const reason = !instance
      ? "The instance was removed."
      : instanceBusyReason(
          this.data.statuses.get(request.id)?.phase,
          this.data.statusError,
          blocking?.title,
        );
    if (reason !== undefined) {
      this.setJobs(
        this.ownJobs().map((job) =>
          job.key === key && job.content && job.state !== "working"
            ? { ...job, state: "failed", missingFiles: 0, manualFiles: undefined, message: reason }
            : job,
        ),
      );
      this.options.toast("Couldn’t start installation", reason);
      return;
    }
    void this.runJob(
      "install",
      key,
      title,
      async () => {
        if (request.curseforge) {
          const command =
            request.kind === "mod" ? "curseforge_requirements" : "content_requirements";
          const files = await commands.contentRequirements(
            command,
            request.id,
            request.kind,
            request.version,
          );
          const missing = files.filter((file) => file.verified !== true);
          if (missing.length > 0) return missing;
        }
        return commands.installContent(request);
      },
      request.id,
      { ...(projectIcon !== undefined ? { projectIcon } : {}), content: request },
    ).then((result) => {
      if (review && Array.isArray(result)) this.store.set({ reviewKey: key });
    });
  }

  /** Forgets a finished job; a modpack job dismisses its install. */
  dismissJob(key: string): void {
    if (key.startsWith(PACK_JOB_PREFIX)) {
      void this.packs.dismiss(key.slice(PACK_JOB_PREFIX.length));
      return;
    }
    this.setJobs(this.ownJobs().filter((job) => job.key !== key || job.state === "working"));
  }

  /** The store's own jobs, without the one job of each modpack install. */
  private ownJobs(): Job[] {
    return this.data.jobs.filter((job) => !job.key.startsWith(PACK_JOB_PREFIX));
  }

  private setJobs(own: Job[]): void {
    this.store.set({ jobs: [...own, ...this.packs.store.get().packs.map(packJob)] });
  }

  markFileImported(key: string, fileId: string): void {
    this.setJobs(
      this.ownJobs().map((job) => {
        if (job.key !== key || !job.manualFiles) return job;
        const manualFiles = job.manualFiles.map((file) =>
          file.id === fileId ? { ...file, verified: true } : file,
        );
        return {
          ...job,
          manualFiles,
          missingFiles: manualFiles.filter((file) => !file.verified).length,
        };
      }),
    );
  }

  setReviewKey(reviewKey: string | undefined): void {
    this.store.set({ reviewKey });
  }

  setLaunchPlan(id: string, plan: LaunchPlan | undefined): void {
    const launchPlans = new Map(this.data.launchPlans);
    if (plan) launchPlans.set(id, plan);
    else if (!launchPlans.delete(id)) return;
    this.store.set({ launchPlans });
  }

  // Instance groups

  private get groupsKey() {
    return this.options.preview ? PREVIEW_GROUPS_KEY : GROUPS_KEY;
  }

  private loadGroups(): InstanceGroup[] {
    const stored = groupRules.parseGroups(this.options.storage.read(this.groupsKey));
    if (stored) return stored;
    return this.options.preview
      ? [{ id: "vanilla", name: "Vanilla", instances: ["release", "snapshot", "beta"] }]
      : [];
  }

  /** Saves the whole list; on failure keeps the previous one and reports false. */
  private saveGroups(groups: InstanceGroup[] | undefined): boolean {
    if (!groups) return true;
    try {
      this.options.storage.write(this.groupsKey, JSON.stringify(groups));
    } catch {
      this.options.toast("Couldn’t save instance groups", "");
      return false;
    }
    this.store.set({ groups });
    return true;
  }

  moveToGroup(instanceId: string, groupId?: string, placement?: Placement): boolean {
    return this.saveGroups(
      groupRules.moveInstance(this.data.groups, instanceId, groupId, placement),
    );
  }
  forgetInstance(instanceId: string): boolean {
    return this.saveGroups(groupRules.forgetInstance(this.data.groups, instanceId));
  }
  reorderGroup(groupId: string, index: number): boolean {
    return this.saveGroups(groupRules.reorderGroup(this.data.groups, groupId, index));
  }
  setGroupOpen(groupId: string, open: boolean): boolean {
    return this.saveGroups(groupRules.setGroupOpen(this.data.groups, groupId, open));
  }
  setGroupEdit(groupEdit: GroupEdit | undefined): void {
    this.store.set({ groupEdit });
  }
  finishGroupEdit(edit: GroupEdit, name: string): boolean {
    const newId = this.options.newId ?? (() => crypto.randomUUID());
    return this.saveGroups(groupRules.finishEdit(this.data.groups, edit, name, newId));
  }

  // Launcher self-update

  updateAction(action: UpdateAction): Promise<void> {
    return this.updates.act(action);
  }
}
