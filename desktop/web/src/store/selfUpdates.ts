// The launcher's own updates: the native side's update view, the periodic check on its channel
// and, for the development channel, whether the signed-in account may use it.
import * as commands from "../bridge/commands";
import { errorText } from "../bridge/errors";
import type { UpdateView } from "../bridge/records";
import { PeriodicTask } from "../lib/periodicTask";
import type { AccountState } from "./auth";

const ACCESS_CHECK_MS = 60_000;
const ACCESS_RETRY_MS = 30_000;
const UPDATE_CHECK_MS = 60_000;

export interface UpdatesData {
  view: UpdateView | undefined;
  error: string;
  access: { account: string; allowed: boolean; error?: string } | undefined;
}

export type UpdateAction = "check" | "retry" | "download" | "install";

/** Where the updates live in the launcher's state. */
export interface UpdatesHost {
  read: () => UpdatesData;
  write: (updates: UpdatesData) => void;
  subscribe: (listener: () => void) => () => void;
  auth: AccountState;
}

export class SelfUpdates {
  private alive = false;
  private unsubscribers: (() => void)[] = [];
  private accessTask: PeriodicTask | undefined;
  private checkTask: PeriodicTask | undefined;
  private checkKey = "";
  private accessKey = "";

  constructor(private readonly host: UpdatesHost) {}

  start(): void {
    this.alive = true;
    const accept = (view: UpdateView) => {
      const held = this.host.read().view;
      if (held && held.revision > view.revision) return;
      this.change({ view });
    };
    const fail = (error: unknown) => this.change({ error: errorText(error) });
    commands
      .onLauncherUpdate(accept)
      .then((remove) => {
        if (this.alive) this.unsubscribers.push(remove);
        else remove();
      }, fail)
      .then(() => commands.launcherUpdateStatus())
      .then((view) => {
        if (view) accept(view);
      }, fail);
    this.unsubscribers.push(
      this.host.subscribe(() => this.restartTasks()),
      this.host.auth.store.subscribe(() => this.restartTasks()),
    );
  }

  stop(): void {
    this.alive = false;
    this.accessTask?.stop();
    this.checkTask?.stop();
    this.accessTask = this.checkTask = undefined;
    // A later start builds its tasks afresh.
    this.accessKey = this.checkKey = "";
    for (const unsubscribe of this.unsubscribers) unsubscribe();
    this.unsubscribers = [];
  }

  async act(action: UpdateAction): Promise<void> {
    this.change({ error: "" });
    try {
      if (action === "download") await commands.downloadLauncherUpdate();
      else if (action === "install") await commands.installLauncherUpdate();
      else await commands.checkLauncherUpdate(true);
    } catch (error) {
      this.change({ error: errorText(error) });
    }
  }

  private change(changes: Partial<UpdatesData>): void {
    this.host.write({ ...this.host.read(), ...changes });
  }

  /** Restarts the access and update checks whenever what they depend on changes. */
  private restartTasks(): void {
    if (!this.alive) return;
    const auth = this.host.auth.store.get();
    const account = auth.session?.account?.uuid;
    const restoring = auth.restoring;
    this.restartAccessCheck(account, restoring);
    this.restartUpdateCheck(account, restoring);
  }

  private restartAccessCheck(account: string | undefined, restoring: boolean): void {
    const accessKey = `${account ?? ""}:${restoring}`;
    if (accessKey === this.accessKey) return;
    this.accessKey = accessKey;
    this.accessTask?.stop();
    this.accessTask = undefined;
    if (!account || restoring) return;
    this.accessTask = new PeriodicTask(
      async (isAlive) => {
        try {
          const allowed = await commands.developmentAccess();
          if (isAlive()) this.change({ access: { account, allowed } });
          return true;
        } catch {
          if (isAlive())
            this.change({
              access: {
                account,
                allowed: false,
                error: "Couldn’t verify development access. We’ll try again automatically.",
              },
            });
          return false;
        }
      },
      ACCESS_CHECK_MS,
      ACCESS_RETRY_MS,
    );
  }

  private restartUpdateCheck(account: string | undefined, restoring: boolean): void {
    const updates = this.host.read();
    const derived = updatesView(updates, account, restoring);
    const channel = updates.view?.channel;
    const checkKey = `${channel ?? ""}:${account ?? ""}:${restoring}:${derived.accessPending}`;
    if (checkKey === this.checkKey) return;
    this.checkKey = checkKey;
    this.checkTask?.stop();
    this.checkTask = undefined;
    if (!channel || restoring || (channel === "development" && derived.accessPending)) return;
    this.checkTask = new PeriodicTask(
      async (isAlive) => {
        try {
          await commands.checkLauncherUpdate(false);
          if (isAlive()) this.change({ error: "" });
          return true;
        } catch (error) {
          if (isAlive()) this.change({ error: errorText(error) });
          return false;
        }
      },
      UPDATE_CHECK_MS,
      UPDATE_CHECK_MS,
    );
  }
}

export interface UpdatesView {
  status: UpdateView | undefined;
  error: string | undefined;
  developmentAllowed: boolean;
  accessPending: boolean;
}

/** The self-update view as shown, adjusted for development access of the selected account. */
export function updatesView(
  data: UpdatesData,
  account: string | undefined,
  restoring: boolean,
): UpdatesView {
  const access = data.access && data.access.account === account ? data.access : undefined;
  const accessPending = restoring || (account !== undefined && access === undefined);
  const developmentAllowed = !accessPending && access?.allowed === true;
  const view = data.view;
  if (view && view.channel === "development" && view.phase !== "disabled" && !developmentAllowed) {
    return {
      status: {
        ...view,
        phase: accessPending ? "checking" : "error",
        version: null,
        notes: null,
        downloaded: 0,
        total: null,
        error: null,
      },
      error: accessPending
        ? undefined
        : (access?.error ??
          "Development access is unavailable for the selected Minecraft account."),
      developmentAllowed,
      accessPending,
    };
  }
  return {
    status: view,
    error: data.error !== "" ? data.error : (view?.error ?? undefined),
    developmentAllowed,
    accessPending,
  };
}
