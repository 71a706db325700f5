// The social client: keeps the signed-in account's friends snapshot and the players-online count
// fresh by polling the native side, backs off while the service fails, and sends friends actions
// one at a time.
import type { FriendAction, Snapshot, Uuid } from "../bridge/records";
import { Store } from "./store";

export const BUSY_ACTION = "Wait for the current account action.";
const POLL_MS = 30_000;
const POLL_CEILING_MS = 120_000;

export interface SocialApi {
  socialSnapshot(account: Uuid): Promise<Snapshot>;
  socialCount(): Promise<number>;
  socialChange(account: Uuid, action: FriendAction): Promise<unknown>;
}

export interface SocialState {
  account: Uuid | undefined;
  data?: Snapshot;
  count?: number;
  /** Monotonic time in ms of the last successful poll. */
  receivedAt?: number;
  /** True after a failed poll. */
  unavailable?: boolean;
  /** The account whose action is running. */
  busyAccount?: Uuid;
}

export interface SocialOptions {
  enabled: boolean;
  api: SocialApi;
  now?: () => number;
}

/** The delay before the next poll after `failures` failures in a row. */
export const pollDelay = (failures: number) =>
  Math.min(POLL_CEILING_MS, POLL_MS * 2 ** Math.min(failures, 2));

export class SocialClient {
  readonly store = new Store<SocialState>({ account: undefined });
  private running = false;
  private generation = 0;
  private failures = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private token = 0;
  private actionToken: number | undefined;
  private readonly now: () => number;
  private readonly onVisibility = () => {
    if (document.visibilityState === "hidden") this.clearTimer();
    else void this.poll();
  };
  private readonly onOnline = () => void this.poll();

  constructor(private readonly options: SocialOptions) {
    this.now = options.now ?? (() => performance.now());
  }

  private get state() {
    return this.store.get();
  }

  start(): void {
    if (this.running || !this.options.enabled) return;
    this.running = true;
    document.addEventListener("visibilitychange", this.onVisibility);
    window.addEventListener("online", this.onOnline);
    this.restart();
  }

  stop(): void {
    this.running = false;
    this.generation += 1;
    this.clearTimer();
    document.removeEventListener("visibilitychange", this.onVisibility);
    window.removeEventListener("online", this.onOnline);
  }

  /** Follows the account; a change drops everything held for the previous one. */
  setAccount(account: Uuid | undefined): void {
    if (account === this.state.account) return;
    this.store.set({ account });
    this.restart();
  }

  private restart(): void {
    // A poll in flight belongs to the previous account even while hidden, when no new poll
    // would supersede it.
    this.generation += 1;
    this.actionToken = undefined;
    this.failures = 0;
    this.store.set({
      data: undefined,
      count: undefined,
      receivedAt: undefined,
      unavailable: undefined,
      busyAccount: undefined,
    });
    if (this.running) void this.poll();
  }

  private clearTimer(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  /** One poll; a newer poll supersedes this one, whose answer is then dropped. */
  poll(): Promise<void> {
    if (!this.running || document.visibilityState === "hidden") return Promise.resolve();
    const generation = ++this.generation;
    this.clearTimer();
    const account = this.state.account;
    const current = () => this.running && this.generation === generation;
    const request = account
      ? this.options.api.socialSnapshot(account).then((data) => ({ data, count: data.online }))
      : this.options.api.socialCount().then((count) => ({ data: undefined, count }));
    return request.then(
      ({ data, count }) => {
        if (!current()) return;
        this.failures = 0;
        this.store.set({ data, count, receivedAt: this.now(), unavailable: undefined });
        this.schedule();
      },
      () => {
        if (!current()) return;
        this.failures += 1;
        this.store.set({
          data: undefined,
          count: undefined,
          receivedAt: undefined,
          unavailable: true,
        });
        this.schedule();
      },
    );
  }

  private schedule(): void {
    this.clearTimer();
    this.timer = setTimeout(() => void this.poll(), pollDelay(this.failures));
  }

  /** Sends one friends action for the current account, then reads the snapshot again. */
  async change(action: FriendAction): Promise<void> {
    const account = this.state.account;
    if (!account || this.actionToken !== undefined) throw new Error(BUSY_ACTION);
    const token = ++this.token;
    this.actionToken = token;
    this.store.set({ busyAccount: account });
    try {
      await this.options.api.socialChange(account, action);
      if (this.actionToken === token) await this.poll();
    } finally {
      if (this.actionToken === token) {
        this.actionToken = undefined;
        this.store.set({ busyAccount: undefined });
      }
    }
  }
}

/** What the views read of the social client: only what belongs to the current account. */
export interface SocialView extends SocialState {
  signedIn: boolean;
  busy: boolean;
}

export function socialView(state: SocialState): SocialView {
  const { busyAccount, ...rest } = state;
  return {
    ...rest,
    signedIn: state.account !== undefined,
    busy: state.account !== undefined && busyAccount === state.account,
  };
}
