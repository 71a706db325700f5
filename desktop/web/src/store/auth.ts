// The account state: restores the saved session at start, retries transient sign-in failures,
// drives sign-in, switching, removal and "stay signed in", and orders overlapping commands by a
// generation counter so that only the latest operation's answers count.
import type { AccountView, AuthView, Uuid, WardrobeChange } from "../bridge/records";
import { errorText } from "../bridge/errors";
import { retryDelay, wait as defaultWait } from "../lib/retry";
import { Store } from "./store";

export type Origin = "launcher" | "settings";
export type Readiness = "pending" | "ready" | "error" | "signed-out";

export interface AccountApi {
  accountState(): Promise<AuthView>;
  account(): Promise<AuthView>;
  beginSignIn(): Promise<AuthView | null>;
  cancelSignIn(): Promise<unknown>;
  selectAccount(uuid: Uuid): Promise<AuthView>;
  removeAccount(uuid: Uuid): Promise<AuthView>;
  rememberAccount(): Promise<AuthView>;
  changeWardrobe(uuid: Uuid, change: WardrobeChange): Promise<AuthView>;
}

export interface AuthData {
  session: AuthView | null;
  initialLoading: boolean;
  restoring: boolean;
  reconnecting: boolean;
  retryingLogin: boolean;
  adding: Origin | null;
  error: string;
  running: { op: number; command: string } | undefined;
  switching: Uuid | null;
  previewAccount: Uuid;
}

export const PREVIEW_ACCOUNTS: readonly AccountView[] = [
  { name: "Wayfarer", uuid: "Wayfarer" },
  { name: "Lanternwright", uuid: "Lanternwright" },
];

export interface AuthOptions {
  native: boolean;
  api: AccountApi;
  toast: (title: string, description: string) => void;
  wait?: (ms: number, signal: AbortSignal) => Promise<void>;
}

export class AccountState {
  readonly store: Store<AuthData>;
  private generation = 0;
  private mounted = false;
  private pendingSwitch: { uuid: Uuid; completion: Promise<boolean> } | undefined;
  private openSignIn: { op: number; abort: AbortController } | undefined;
  private restoreAbort: AbortController | undefined;
  private readonly wait: (ms: number, signal: AbortSignal) => Promise<void>;
  private readonly onAccountChanged = () => void this.reread();

  constructor(private readonly options: AuthOptions) {
    this.wait = options.wait ?? defaultWait;
    this.store = new Store<AuthData>({
      session: null,
      initialLoading: options.native,
      restoring: options.native,
      reconnecting: false,
      retryingLogin: false,
      adding: null,
      error: "",
      running: undefined,
      switching: null,
      previewAccount: PREVIEW_ACCOUNTS[0]!.uuid,
    });
  }

  private get api() {
    return this.options.api;
  }
  private get data() {
    return this.store.get();
  }

  mount(): void {
    this.mounted = true;
    if (!this.options.native) return;
    window.addEventListener("orvane-account-changed", this.onAccountChanged);
    this.startRestore(this.generation);
  }

  unmount(): void {
    this.mounted = false;
    this.generation += 1;
    window.removeEventListener("orvane-account-changed", this.onAccountChanged);
    const open = this.openSignIn;
    open?.abort.abort();
    this.restoreAbort?.abort();
    if (open && this.options.native) this.api.cancelSignIn().catch(() => undefined);
  }

  /** The pending switch's completion, or true at once when none is pending. */
  waitForSwitch(): Promise<boolean> | true {
    return this.pendingSwitch?.completion ?? true;
  }

  restore(): void {
    if (this.data.running || this.data.restoring) return;
    this.stopRestore();
    const op = ++this.generation;
    this.store.set({ error: "", restoring: true });
    this.startRestore(op);
  }

  begin(origin: Origin = "launcher"): void {
    void this.signIn(origin);
  }

  select(uuid: Uuid): void {
    if (!this.options.native) {
      this.store.set({ previewAccount: uuid });
      return;
    }
    if (this.data.running && !this.pendingSwitch) return;
    const current = this.pendingSwitch ? this.pendingSwitch.uuid : this.data.session?.account?.uuid;
    if (uuid === current) return;
    this.store.set({ switching: uuid });
    const previous = this.pendingSwitch?.completion;
    const completion = this.command("select_account", () => this.api.selectAccount(uuid), {
      previous,
    }).then((result) => result !== false);
    const pending = { uuid, completion };
    this.pendingSwitch = pending;
    void completion.finally(() => {
      if (this.pendingSwitch === pending) this.pendingSwitch = undefined;
    });
  }

  async remove(uuid: Uuid): Promise<boolean> {
    return (await this.command("remove_account", () => this.api.removeAccount(uuid))) !== false;
  }

  logout(): Promise<boolean> {
    const uuid = this.data.session?.profile?.uuid;
    return uuid ? this.remove(uuid) : Promise.resolve(false);
  }

  remember(): Promise<AuthView | false> {
    return this.command("remember_account", () => this.api.rememberAccount());
  }

  changeAppearance(uuid: Uuid, change: WardrobeChange): Promise<AuthView | false> {
    return this.command("change_wardrobe", () => this.api.changeWardrobe(uuid, change));
  }

  setError(error: string): void {
    this.store.set({ error });
  }

  async cancelSignIn(): Promise<void> {
    this.stopRestore();
    const op = ++this.generation;
    this.openSignIn?.abort.abort();
    this.store.set({ retryingLogin: false, adding: null, error: "" });
    if (!this.options.native) return;
    this.store.set({ running: { op, command: "cancel_sign_in" } });
    try {
      await this.api.cancelSignIn();
      const state = await this.api.accountState();
      if (this.generation === op) this.store.set({ session: state });
    } catch (error) {
      if (this.generation === op) this.store.set({ error: errorText(error) });
    } finally {
      this.clearRunning(op);
    }
  }

  private stopRestore(): void {
    this.restoreAbort?.abort();
    this.restoreAbort = undefined;
    this.store.set({ restoring: false, reconnecting: false });
  }

  private clearRunning(op: number): void {
    if (this.data.running?.op === op) this.store.set({ running: undefined });
  }

  private startRestore(generation: number): void {
    const abort = new AbortController();
    this.restoreAbort = abort;
    void this.restoreRun(generation, abort.signal);
  }

  private async restoreRun(generation: number, signal: AbortSignal): Promise<void> {
    const active = () => this.mounted && this.generation === generation && !signal.aborted;
    try {
      const state = await this.api.accountState();
      if (active()) this.store.set({ session: state });
    } catch {
      // The restore below reports what matters.
    } finally {
      this.store.set({ initialLoading: false });
    }
    for (let attempt = 0; active(); attempt++) {
      this.store.set({ restoring: true, reconnecting: false });
      try {
        const state = await this.api.account();
        if (active()) this.store.set({ session: state });
        break;
      } catch (error) {
        if (!active()) break;
        const delay = retryDelay(error, attempt);
        if (delay !== undefined) {
          this.store.set({ restoring: false, reconnecting: true });
          await this.wait(delay, signal);
          continue;
        }
        this.store.set({ error: errorText(error) });
        try {
          const state = await this.api.accountState();
          if (active()) this.store.set({ session: state });
        } catch {
          // The error above is shown.
        }
        break;
      }
    }
    if (active()) this.store.set({ restoring: false, reconnecting: false });
  }

  private async reread(): Promise<void> {
    const generation = this.generation;
    try {
      const state = await this.api.accountState();
      if (this.mounted && this.generation === generation && !this.data.running)
        this.store.set({ session: state });
    } catch (error) {
      if (this.mounted && this.generation === generation)
        this.store.set({ error: errorText(error) });
    }
  }

  /**
   * Runs one account command. A switch waits for the previous switch's completion; every other
   * command is refused while one runs or the restore runs.
   */
  private async command(
    command: string,
    call: () => Promise<AuthView>,
    switching?: { previous: Promise<boolean> | undefined },
  ): Promise<AuthView | false> {
    if (!this.options.native) return false;
    if (!switching && (this.data.running || this.data.restoring)) return false;
    this.stopRestore();
    const op = ++this.generation;
    this.store.set({ running: { op, command }, error: "" });
    try {
      if (switching?.previous) {
        await switching.previous;
        if (!this.mounted || this.generation !== op) return false;
      }
      const state = await call();
      if (!this.mounted) return false;
      if (this.generation === op) {
        this.store.set({ session: state });
        return state;
      }
      if (command === "select_account" && this.pendingSwitch) this.store.set({ session: state });
      return false;
    } catch (error) {
      if (this.mounted && this.generation === op) {
        this.store.set({ error: errorText(error) });
        if (command === "select_account")
          this.options.toast("Couldn’t switch accounts", errorText(error));
        if (command === "change_wardrobe")
          this.options.toast("Couldn’t update appearance", errorText(error));
        try {
          const state = await this.api.accountState();
          if (this.generation === op) this.store.set({ session: state });
        } catch {
          // The error above is shown.
        }
      }
      return false;
    } finally {
      this.clearRunning(op);
      if (this.generation === op) this.store.set({ switching: null });
    }
  }

  private async signIn(origin: Origin): Promise<void> {
    if (this.data.running || this.data.restoring) return;
    this.store.set({ adding: origin, error: "" });
    if (!this.options.native) {
      this.store.set({ error: "Open the desktop launcher to add a Microsoft account." });
      return;
    }
    this.stopRestore();
    const op = ++this.generation;
    const abort = new AbortController();
    this.openSignIn = { op, abort };
    this.store.set({ running: { op, command: "begin_sign_in" } });
    try {
      for (let attempt = 0; this.mounted && this.generation === op; attempt++) {
        this.store.set({ retryingLogin: false });
        try {
          const state = await this.api.beginSignIn();
          if (this.generation === op)
            this.store.set(state ? { session: state, adding: null } : { adding: null });
          return;
        } catch (error) {
          const delay = retryDelay(error, attempt);
          if (delay === undefined) {
            if (this.generation === op) this.store.set({ error: errorText(error) });
            return;
          }
          if (abort.signal.aborted) return;
          this.store.set({ retryingLogin: true });
          await this.wait(delay, abort.signal);
        }
      }
    } finally {
      if (this.openSignIn?.op === op) this.openSignIn = undefined;
      this.clearRunning(op);
    }
  }
}

/** The one readiness value every account control shows. */
export function readiness(data: AuthData): Readiness {
  if (
    data.restoring ||
    data.reconnecting ||
    data.switching ||
    data.running?.command === "begin_sign_in"
  )
    return "pending";
  if (data.session?.account) return "ready";
  if (data.error !== "" || data.session?.profile || data.session?.notice) return "error";
  return "signed-out";
}

/** The profile shown: the target of a pending switch, else the session's. */
export function shownProfile(data: AuthData): AccountView | undefined {
  if (data.switching) {
    const target = data.session?.accounts?.find((choice) => choice.profile.uuid === data.switching);
    if (target) return target.profile;
  }
  return data.session?.profile ?? undefined;
}

/** Whether another sign-in command runs, so that no account can be chosen now. */
export const selectionBlocked = (data: AuthData) =>
  data.running !== undefined && data.running.command !== "select_account";
