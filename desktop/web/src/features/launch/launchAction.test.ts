import { describe, expect, it, vi } from "vitest";
import { launchClick, menuPlayClick, type LaunchDeps } from "./launchAction";

function deps(overrides: Partial<LaunchDeps> = {}): LaunchDeps {
  return {
    now: () => 1_000,
    waitForSwitch: () => true,
    openSettings: vi.fn(),
    runJob: vi.fn(async (_kind, _key, _title, task) => task()),
    prepare: vi.fn(async () => ({})),
    stop: vi.fn(async () => null),
    openLogWindow: vi.fn(async () => null),
    accountChanged: vi.fn(),
    ...overrides,
  };
}

const instance = { id: "i1", name: "Survival" };
const idle = { heldByRecent: false, running: false, needsSignIn: false };

describe("the Play control", () => {
  it("waits for a pending account switch and keeps the time of the click", async () => {
    let finishSwitch!: (ok: boolean) => void;
    let now = 1_000;
    const d = deps({
      now: () => now,
      waitForSwitch: () => new Promise((resolve) => (finishSwitch = resolve)),
    });
    const click = launchClick(d, { instance, state: idle });
    now = 5_000;
    await Promise.resolve();
    expect(d.prepare).not.toHaveBeenCalled();
    finishSwitch(true);
    await click;
    expect(d.prepare).toHaveBeenCalledWith({ id: "i1", launch: true, clickedAt: 1_000 });
  });

  it("does nothing when the pending switch fails", async () => {
    const d = deps({ waitForSwitch: () => Promise.resolve(false) });
    await launchClick(d, { instance, state: idle });
    expect(d.runJob).not.toHaveBeenCalled();
  });

  it("opens the settings instead of launching without an account", async () => {
    const d = deps();
    await launchClick(d, { instance, state: { ...idle, needsSignIn: true } });
    expect(d.openSettings).toHaveBeenCalled();
    expect(d.runJob).not.toHaveBeenCalled();
  });

  it("repairs before launching, stops at the first failure, and always rereads the account", async () => {
    const prepare = vi.fn<LaunchDeps["prepare"]>().mockRejectedValueOnce(new Error("Broken files"));
    const runJob = vi.fn<LaunchDeps["runJob"]>(async (_k, _key, _t, task) =>
      task().catch(() => undefined),
    );
    const d = deps({ prepare, runJob });
    await launchClick(d, { instance, state: idle, repair: true, recent: "r1" });
    expect(prepare).toHaveBeenCalledTimes(1);
    expect(prepare).toHaveBeenCalledWith({ id: "i1", launch: false });
    expect(d.accountChanged).toHaveBeenCalledTimes(1);
    expect(runJob.mock.calls[0]![5]).toEqual({
      success: "Minecraft launched.",
      failureTitle: "Couldn’t launch Survival",
    });
  });

  it("stops a running game without waiting for a switch", async () => {
    const waitForSwitch = vi.fn(() => new Promise<boolean>(() => undefined));
    const d = deps({ waitForSwitch });
    await launchClick(d, { instance, state: { ...idle, running: true } });
    expect(d.stop).toHaveBeenCalledWith("i1");
    expect(waitForSwitch).not.toHaveBeenCalled();
  });

  it("sends no recent key without a recent target, and does nothing while held by one", async () => {
    const d = deps();
    await launchClick(d, { instance, state: idle });
    expect(Object.keys((d.prepare as ReturnType<typeof vi.fn>).mock.calls[0]![0])).not.toContain(
      "recent",
    );
    const held = deps();
    await launchClick(held, { instance, recent: "r", state: { ...idle, heldByRecent: true } });
    expect(held.runJob).not.toHaveBeenCalled();
  });
});

describe("the Play entry of the instance menus", () => {
  it("asks about sign-in only once the pending switch has ended", async () => {
    let signedOut = false;
    let finishSwitch!: (ok: boolean) => void;
    const d = deps({ waitForSwitch: () => new Promise((resolve) => (finishSwitch = resolve)) });
    const click = menuPlayClick(d, {
      instance,
      disabled: false,
      needsSignIn: () => signedOut,
    });
    signedOut = true;
    finishSwitch(true);
    await click;
    expect(d.openSettings).toHaveBeenCalled();
    expect(d.runJob).not.toHaveBeenCalled();
  });

  it("launches the recent play with the time of the click and never stops", async () => {
    const d = deps();
    await menuPlayClick(d, { instance, recent: "r1", disabled: false, needsSignIn: () => false });
    expect(d.stop).not.toHaveBeenCalled();
    expect(d.prepare).toHaveBeenCalledWith({
      id: "i1",
      launch: true,
      recent: "r1",
      clickedAt: 1_000,
    });
    expect(d.accountChanged).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["no instance record", undefined, false],
    ["a disabled entry", instance, true],
  ])("does nothing for %s", async (_case, target, disabled) => {
    const d = deps();
    await menuPlayClick(d, { instance: target, disabled, needsSignIn: () => false });
    expect(d.runJob).not.toHaveBeenCalled();
    expect(d.openSettings).not.toHaveBeenCalled();
  });
});
