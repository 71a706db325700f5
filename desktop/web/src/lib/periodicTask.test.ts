import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PeriodicTask } from "./periodicTask";

let visibility: DocumentVisibilityState = "visible";

beforeEach(() => {
  vi.useFakeTimers();
  visibility = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

/** A task whose runs the test finishes one by one, each with success or failure. */
function heldTask() {
  const runs: ((succeeded: boolean) => void)[] = [];
  const alive: (() => boolean)[] = [];
  const task = vi.fn((isAlive: () => boolean) => {
    alive.push(isAlive);
    return new Promise<boolean>((resolve) => runs.push(resolve));
  });
  return {
    task,
    alive,
    finish: async (succeeded = true) => {
      runs.shift()?.(succeeded);
      await vi.advanceTimersByTimeAsync(0);
    },
  };
}

const wake = (event: "focus" | "online" | "visibilitychange") =>
  event === "visibilitychange"
    ? document.dispatchEvent(new Event(event))
    : window.dispatchEvent(new Event(event));

describe("PeriodicTask", () => {
  it("folds refreshes during a run into exactly one more run, right after it", async () => {
    const held = heldTask();
    const scheduler = new PeriodicTask(held.task, 10_000);
    expect(held.task).toHaveBeenCalledTimes(1);
    void scheduler.refresh();
    void scheduler.refresh();
    void scheduler.refresh();
    expect(held.task).toHaveBeenCalledTimes(1);
    await held.finish();
    expect(held.task).toHaveBeenCalledTimes(2);
    await held.finish();
    await vi.advanceTimersByTimeAsync(9_999);
    expect(held.task).toHaveBeenCalledTimes(2);
    scheduler.stop();
  });

  it("hands each run's failure to whoever awaited that run, also when another run was queued", async () => {
    const outcomes: (() => Promise<boolean>)[] = [
      async () => true,
      async () => {
        throw new Error("boom");
      },
      async () => true,
    ];
    let release: () => void = () => undefined;
    const task = vi.fn(async () => {
      const outcome = outcomes.shift()!;
      await new Promise<void>((resolve) => (release = resolve));
      return outcome();
    });
    const scheduler = new PeriodicTask(task, 10_000);
    release();
    await vi.advanceTimersByTimeAsync(0);
    const first = scheduler.refresh();
    const folded = scheduler.refresh();
    const settled = { first: "pending", folded: "pending" };
    first.then(
      () => (settled.first = "resolved"),
      (error: Error) => (settled.first = error.message),
    );
    folded.then(() => (settled.folded = "resolved"));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toEqual({ first: "pending", folded: "pending" });
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toEqual({ first: "boom", folded: "pending" });
    expect(task).toHaveBeenCalledTimes(3);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toEqual({ first: "boom", folded: "resolved" });
    scheduler.stop();
  });

  it("runs at the failure delay until a success switches it to the success delay", async () => {
    const held = heldTask();
    const scheduler = new PeriodicTask(held.task, 60_000, 5_000);
    await held.finish(false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(held.task).toHaveBeenCalledTimes(2);
    await held.finish(false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(held.task).toHaveBeenCalledTimes(3);
    await held.finish(true);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(held.task).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(held.task).toHaveBeenCalledTimes(4);
    scheduler.stop();
  });

  it("sleeps through a timer that fires while hidden and runs once when shown again", async () => {
    const held = heldTask();
    const scheduler = new PeriodicTask(held.task, 10_000);
    await held.finish();
    visibility = "hidden";
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(held.task).toHaveBeenCalledTimes(1);
    visibility = "visible";
    wake("visibilitychange");
    expect(held.task).toHaveBeenCalledTimes(2);
    await held.finish();
    // Then it re-arms as usual.
    await vi.advanceTimersByTimeAsync(10_000);
    expect(held.task).toHaveBeenCalledTimes(3);
    scheduler.stop();
  });

  it("wakes early on focus or online, but not within a second of the last start", async () => {
    const held = heldTask();
    const scheduler = new PeriodicTask(held.task, 60_000);
    await vi.advanceTimersByTimeAsync(500);
    wake("focus"); // during the run
    await held.finish();
    wake("focus"); // 500 ms after the start
    expect(held.task).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_500);
    wake("focus");
    expect(held.task).toHaveBeenCalledTimes(2);
    await held.finish();
    await vi.advanceTimersByTimeAsync(1_000);
    wake("online");
    expect(held.task).toHaveBeenCalledTimes(3);
    await held.finish();
    scheduler.stop();
  });

  it("stops for good: the run in flight sees it, nothing is re-armed and no listener is left", async () => {
    const held = heldTask();
    const scheduler = new PeriodicTask(held.task, 1_000);
    void scheduler.refresh();
    scheduler.stop();
    expect(held.alive[0]!()).toBe(false);
    await held.finish();
    await vi.advanceTimersByTimeAsync(10_000);
    wake("focus");
    wake("online");
    wake("visibilitychange");
    await scheduler.refresh();
    expect(held.task).toHaveBeenCalledTimes(1);
  });
});
