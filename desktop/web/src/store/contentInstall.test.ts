import { afterEach, describe, expect, it, vi } from "vitest";
import type { Instance, Status } from "../bridge/records";
import { mergeStatuses } from "../lib/statuses";
import { fakeNativeSide, memoryStorage } from "../testing/nativeSide";
import { Launcher } from "./launcher";

const ID = "0b7c4d2e-1111-4000-8000-000000000001";
const SURVIVAL = { id: ID, name: "Survival" } as Instance;
const status = (phase: Status["phase"], revision = 1) => ({ phase, revision }) as Status;

/** A launcher over the native side with Survival listed, its toasts recorded. */
function launcherWith(invoke: (name: string, args: Record<string, unknown>) => Promise<unknown>) {
  const toasts: [string, string][] = [];
  fakeNativeSide(invoke);
  const launcher = new Launcher({
    native: true,
    preview: false,
    storage: memoryStorage(),
    toast: (title, description) => toasts.push([title, description]),
    newId: () => "p1",
  });
  launcher.store.set({ instances: [SURVIVAL] });
  return { launcher, toasts };
}

const request = (curseforge = false) => ({
  kind: "mod" as const,
  curseforge,
  id: ID,
  version: "v7",
});

afterEach(() => {
  delete window.__ORVANE__;
});

describe("content installs", () => {
  it("are refused while the instance is unknown, unsettled or busy, with a toast", async () => {
    const invoke = vi.fn(() => new Promise(() => undefined));
    const { launcher, toasts } = launcherWith(invoke);
    launcher.installContent(request(), "Sodium");
    launcher.store.set({ statuses: new Map([[ID, status("idle")]]) });
    void launcher.runJob("launch", `launch:${ID}`, "Survival", () => new Promise(() => 0), ID);
    launcher.installContent(request(), "Sodium");
    launcher.store.set({ instances: [] });
    launcher.installContent(request(), "Sodium");
    expect(toasts).toEqual([
      ["Couldn’t start installation", "Checking instance status…"],
      ["Couldn’t start installation", "Task in progress: Survival"],
      ["Couldn’t start installation", "The instance was removed."],
    ]);
    expect(invoke).not.toHaveBeenCalled();
  });

  it("pause a CurseForge install for the files to download by hand, counted as they arrive", async () => {
    const invoke = vi.fn(async (name: string) =>
      name === "curseforge_requirements"
        ? [{ id: "a", verified: false }, { id: "b" }, { id: "c", verified: true }]
        : Promise.reject(`unexpected ${name}`),
    );
    const { launcher } = launcherWith(invoke);
    launcher.store.set({ statuses: new Map([[ID, status("idle")]]) });
    launcher.installContent(request(true), "Sodium", undefined, true);
    const key = `curseforge:${ID}:v7`;
    await vi.waitFor(() => expect(launcher.store.get().reviewKey).toBe(key));
    const job = () => launcher.store.get().jobs.find((held) => held.key === key)!;
    expect(job()).toMatchObject({
      state: "paused",
      message: "Manual downloads required",
      missingFiles: 2,
    });
    expect(invoke).toHaveBeenCalledWith("curseforge_requirements", {
      id: ID,
      kind: "mod",
      version: "v7",
      path: null,
      optional: true,
    });
    launcher.markFileImported(key, "a");
    expect(job().missingFiles).toBe(1);
    launcher.markFileImported(key, "b");
    expect(job().missingFiles).toBe(0);
  });

  it("run once per key, and announce the changed mods when done", async () => {
    let finish: (installed: number) => void = () => undefined;
    const invoke = vi.fn((name: string) =>
      name === "install_content"
        ? new Promise((resolve) => (finish = resolve))
        : Promise.reject(`unexpected ${name}`),
    );
    const { launcher } = launcherWith(invoke);
    launcher.store.set({ statuses: new Map([[ID, status("ready")]]) });
    const changed: unknown[] = [];
    const listener = (event: Event) => changed.push((event as CustomEvent).detail);
    window.addEventListener("orvane-mods-changed", listener);
    launcher.installContent(request(), "Sodium");
    launcher.installContent(request(), "Sodium");
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledTimes(1));
    finish(3);
    await vi.waitFor(() =>
      expect(launcher.store.get().jobs[0]).toMatchObject({
        state: "done",
        message: "3 new mods installed, including dependencies.",
      }),
    );
    expect(changed).toEqual([ID]);
    window.removeEventListener("orvane-mods-changed", listener);
  });
});

describe("mergeStatuses", () => {
  it("keeps the held status for an equal revision and takes a higher one", () => {
    const event = status("running", 7);
    const held = mergeStatuses(new Map(), [[ID, event]]);
    expect(mergeStatuses(held, [[ID, status("idle", 7)]])).toBe(held);
    expect(mergeStatuses(held, [[ID, status("idle", 6)]])).toBe(held);
    const newer = mergeStatuses(held, [[ID, status("exited", 8)]]);
    expect(newer).not.toBe(held);
    expect(newer.get(ID)!.phase).toBe("exited");
    expect(held.get(ID)).toBe(event);
  });
});
