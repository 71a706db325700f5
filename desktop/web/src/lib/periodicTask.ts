// One scheduler for every poll that pauses while the window is hidden: it runs its task at once,
// re-arms after a delay that depends on the outcome, and wakes early on focus, online and
// visibility changes.

export type Task = (isAlive: () => boolean) => Promise<boolean>;

interface Queued {
  promise: Promise<void>;
  resolve: () => void;
  reject: (error: unknown) => void;
}

/** The least time between two starts that a wake-up may cause. */
const WAKE_SPACING_MS = 1000;

export class PeriodicTask {
  private stopped = false;
  private running = false;
  private queued: Queued | undefined;
  private lastStart = Number.NEGATIVE_INFINITY;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private readonly wake = () => this.onWake();

  constructor(
    private readonly task: Task,
    private readonly successDelay: number,
    private readonly failureDelay = 30_000,
  ) {
    window.addEventListener("focus", this.wake);
    window.addEventListener("online", this.wake);
    document.addEventListener("visibilitychange", this.wake);
    void this.run().catch(() => undefined);
  }

  /** Runs now, ignoring visibility; a run in flight is followed by exactly one more. */
  refresh(): Promise<void> {
    return this.run();
  }

  stop(): void {
    this.stopped = true;
    clearTimeout(this.timer);
    window.removeEventListener("focus", this.wake);
    window.removeEventListener("online", this.wake);
    document.removeEventListener("visibilitychange", this.wake);
  }

  /** One run, or, while one is in flight, the single run queued behind it. Each run's outcome,
   * its task's error included, goes to whoever awaits that run. */
  private run(): Promise<void> {
    if (this.stopped) return Promise.resolve();
    if (!this.running) return this.runNow();
    if (!this.queued) {
      let settle: Pick<Queued, "resolve" | "reject"> | undefined;
      const promise = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
      this.queued = { promise, ...settle! };
    }
    return this.queued.promise;
  }

  private async runNow(): Promise<void> {
    clearTimeout(this.timer);
    this.running = true;
    this.lastStart = Date.now();
    let outcome: { succeeded: boolean } | { error: unknown };
    try {
      outcome = { succeeded: (await this.task(() => !this.stopped)) === true };
    } catch (error) {
      outcome = { error };
    }
    this.running = false;
    const queued = this.queued;
    this.queued = undefined;
    if (queued) {
      if (this.stopped) queued.resolve();
      else this.runNow().then(queued.resolve, queued.reject);
    } else if (!this.stopped) {
      const succeeded = "succeeded" in outcome && outcome.succeeded;
      this.timer = setTimeout(this.wake, succeeded ? this.successDelay : this.failureDelay);
    }
    if ("error" in outcome) throw outcome.error;
  }

  private onWake(): void {
    if (document.visibilityState === "hidden" || this.running) return;
    if (Date.now() - this.lastStart < WAKE_SPACING_MS) return;
    void this.run().catch(() => undefined);
  }
}
