// One scheduler for every poll that pauses while the window is hidden: it runs its task at once,
// re-arms after a delay that depends on the outcome, and wakes early on focus, online and
// visibility changes.

export type Task = (isAlive: () => boolean) => Promise<boolean>;

/** The least time between two starts that a wake-up may cause. */
const WAKE_SPACING_MS = 1000;

export class PeriodicTask {
  private stopped = false;
  private running = false;
  private rerunPending = false;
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

  private async run(): Promise<void> {
    for (;;) {
      if (this.stopped) return;
      if (this.running) {
        this.rerunPending = true;
        return;
      }
      clearTimeout(this.timer);
      this.running = true;
      this.lastStart = Date.now();
      let succeeded = false;
      let failure: { error: unknown } | undefined;
      try {
        succeeded = (await this.task(() => !this.stopped)) === true;
      } catch (error) {
        failure = { error };
      }
      this.running = false;
      if (!this.stopped && !this.rerunPending) {
        this.timer = setTimeout(this.wake, succeeded ? this.successDelay : this.failureDelay);
      }
      if (this.stopped || !this.rerunPending) {
        if (failure) throw failure.error;
        return;
      }
      this.rerunPending = false;
    }
  }

  private onWake(): void {
    if (document.visibilityState === "hidden" || this.running) return;
    if (Date.now() - this.lastStart < WAKE_SPACING_MS) return;
    void this.run().catch(() => undefined);
  }
}
