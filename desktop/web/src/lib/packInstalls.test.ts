import type { PackProgress, PendingPackInstall } from "../bridge/records";
import { fakeNativeSide, memoryStorage } from "../testing/nativeSide";
import { onContentChanged } from "./contentEvents";
import {
  FEATURED_KEY,
  freshProgress,
  PackInstallTracker,
  packProgressBar,
  packProgressPercent,
  packStatusLabel,
  packTransferRate,
  type PackInstall,
} from "./packInstalls";

const install = (
  progress: Partial<PackProgress>,
  fields: Partial<PackInstall> = {},
): PackInstall => ({
  id: "i1",
  source: { modrinth: "v1" },
  title: "Harbour",
  state: "working",
  progress: { ...freshProgress(), ...progress },
  pauseRequested: false,
  ...fields,
});

describe("a pack install's texts and meters", () => {
  it.each([
    [
      "a local archive halfway through its files",
      { phase: "files", bytes: 50, total_bytes: 100 },
      { source: { local: "/p.mrpack" } },
      47,
    ],
    [
      "a catalogue pack halfway through its files",
      { phase: "files", bytes: 50, total_bytes: 100 },
      {},
      50,
    ],
    [
      "overrides with no file bytes at all",
      { phase: "overrides", total_bytes: 0, overrides_total: 4 },
      {},
      95,
    ],
    [
      "the archive download, which fills the first 5 %",
      { phase: "archive", bytes: 60, total_bytes: 100 },
      {},
      3,
    ],
    [
      "a resumed install before its first message",
      { resume_checkpoint: { bytes: 400, total: 1000 } },
      {},
      41,
    ],
    ["the saving step", { phase: "saving" }, {}, 99],
    ["a finished install", { phase: "files" }, { state: "done" as const }, 100],
  ] as const)("counts %s", (_case, progress, fields, percent) => {
    expect(packProgressPercent(install(progress as Partial<PackProgress>, fields))).toBe(percent);
  });

  it.each([
    ["a pause", { phase: "files" }, { state: "paused" as const }, "Installation paused"],
    ["a failure without text", {}, { state: "failed" as const, error: "" }, "Installation failed"],
    ["a pause on its way", { waiting_for_files: true }, { pauseRequested: true }, "Pausing…"],
    [
      "awaited files",
      { waiting_for_files: true, resume_checkpoint: { bytes: 1, total: 2 } },
      {},
      "Waiting for manual downloads",
    ],
    [
      "a checked archive",
      { phase: "archive", bytes: 10, total_bytes: 10, verified_bytes: 4 },
      {},
      "Verifying pack archive",
    ],
    [
      "checked files",
      { phase: "files", bytes: 10, total_bytes: 10, verified_bytes: 4 },
      {},
      "Verifying and placing files",
    ],
    [
      "any other step",
      { stage: "Downloading pack files", phase: "files", bytes: 4, total_bytes: 10 },
      {},
      "Downloading pack files",
    ],
  ] as const)("names %s", (_case, progress, fields, label) => {
    expect(packStatusLabel(install(progress as Partial<PackProgress>, fields))).toBe(label);
  });

  it("labels the bar by what the install waits for", () => {
    const manual = (verified: boolean) => ({
      id: "cf:1",
      name: "Ember",
      filename: "ember.zip",
      icon: null,
      url: "https://example.org/ember",
      verified,
    });
    const waiting = install({
      waiting_for_files: true,
      manual_files: [manual(false), manual(true)],
      bytes: 5,
      total_bytes: null,
    });
    expect(packProgressBar(waiting)).toEqual({ value: 5, max: 1, label: "1 file needed" });
    const overrides = install({
      phase: "overrides",
      overrides_completed: 1200,
      overrides_total: 3000,
      total: 9,
    });
    expect(packProgressBar(overrides)?.label).toBe(
      `${(1200).toLocaleString()} / ${(3000).toLocaleString()} overrides`,
    );
    expect(packProgressBar(install({ phase: "finalizing", total: 9, completed: 9 }))).toBe(
      undefined,
    );
    expect(packProgressBar(install({ total: 9, completed: 3 }, { state: "failed" }))?.label).toBe(
      "3 / 9 files",
    );
  });

  it.each([
    [3_000_000, "5s left"],
    [52_000_000, "1 min 15s left"],
    [100_000_000, "2 min left"],
  ])("rounds the time left for %i bytes at 1 MB/s", (remaining, left) => {
    const rate = packTransferRate(
      install({ phase: "files", bytes: 0, total_bytes: remaining, bytes_per_second: 1_000_000 }),
    );
    expect(rate?.left).toBe(left);
    expect(rate?.speed).toMatch(/\/s$/);
  });

  it("gives no time left while paused, pausing or resuming outside the files", () => {
    const moving = { phase: "files", bytes: 0, total_bytes: 100, bytes_per_second: 10 } as const;
    expect(packTransferRate(install(moving, { pauseRequested: true }))).toBe(undefined);
    expect(packTransferRate(install(moving, { state: "paused" }))).toBe(undefined);
    expect(
      packTransferRate(
        install({ ...moving, phase: "archive", resume_checkpoint: { bytes: 1, total: 2 } }),
      ),
    ).toBe(undefined);
  });
});

interface Call {
  name: string;
  args: Record<string, unknown>;
}

/** The native side of pack installs: each `install_pack` call waits until the test settles it,
 * and may send progress on its channel meanwhile. */
function nativePacks(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const calls: Call[] = [];
  const running = new Map<
    string,
    { send: (progress: PackProgress) => void; settle: (outcome: unknown, failed?: boolean) => void }
  >();
  let index = 0;
  fakeNativeSide((name, args) => {
    calls.push({ name, args });
    if (name === "install_pack") {
      const id = (args.request as { id: string }).id;
      const channel = (args.progress as { channel: number }).channel;
      return new Promise((resolve, reject) =>
        running.set(id, {
          send: (message) => window.__ORVANE__!.receive({ channel, index: index++, message }),
          settle: (outcome, failed) => (failed ? reject(outcome) : resolve(outcome)),
        }),
      );
    }
    const answer = answers[name];
    return answer ? Promise.resolve().then(() => answer(args)) : Promise.resolve(null);
  });
  return { calls: (name: string) => calls.filter((call) => call.name === name), running };
}

function tracker(storage = memoryStorage()) {
  let next = 0;
  const options = {
    native: true,
    storage,
    onInstalled: vi.fn(),
    forget: vi.fn(),
    toast: vi.fn(),
    newId: () => `new-${++next}`,
  };
  return { packs: new PackInstallTracker(options), options };
}

const pending = (id: string, fields: Partial<PendingPackInstall> = {}): PendingPackInstall => ({
  id,
  source: { modrinth: id },
  title: id,
  update: null,
  version: null,
  icon: null,
  checkpoint: null,
  last_requested_ms: 0,
  ...fields,
});

const held = (packs: PackInstallTracker, id: string) =>
  packs.store.get().packs.find((entry) => entry.id === id)!;

describe("the pack install tracker", () => {
  afterEach(() => {
    vi.useRealTimers();
    delete window.__ORVANE__;
  });

  it("hands back the install of the same pack until it is done, then starts a new one", async () => {
    const native = nativePacks();
    const { packs, options } = tracker();
    const changed: string[] = [];
    const stop = onContentChanged((id) => changed.push(id));
    const request = { source: { modrinth: "v1" }, title: "Harbour", version: "1.0" };
    const first = packs.start(request);
    expect(packs.start(request)).toBe(first);
    expect(native.calls("install_pack")).toHaveLength(1);
    expect(native.calls("install_pack")[0]!.args.request).toEqual({
      id: first,
      source: { modrinth: "v1" },
      title: "Harbour",
      version: "1.0",
    });

    native.running.get(first)!.settle({ installed: { id: first, name: "Harbour" } });
    await vi.waitFor(() => expect(held(packs, first).state).toBe("done"));
    expect(options.onInstalled).toHaveBeenCalledWith({ id: first, name: "Harbour" });
    expect(changed).toEqual([first]);
    expect(packs.start(request)).not.toBe(first);
    stop();
  });

  it("sends a version change as an update of its instance, and keeps one record per instance", async () => {
    const native = nativePacks();
    const { packs } = tracker();
    const change = { source: { modrinth: "v2" }, title: "Harbour", target: "inst" };
    expect(packs.start(change)).toBe("inst");
    expect(packs.start({ ...change, source: { modrinth: "v3" } })).toBe("inst");
    expect(native.calls("install_pack")[0]!.args.request).toMatchObject({ id: "inst", update: {} });
    native.running.get("inst")!.settle({ installed: { id: "inst" } });
    await vi.waitFor(() => expect(held(packs, "inst").state).toBe("done"));
    packs.start({ ...change, source: { modrinth: "v3" } });
    expect(packs.store.get().packs.map((entry) => [entry.id, entry.source])).toEqual([
      ["inst", { modrinth: "v3" }],
    ]);
  });

  it("restores each interrupted install once, paused from its checkpoint, before the others", async () => {
    nativePacks({
      pending_pack_installs: () => [
        pending("a", { source: { modrinth: "v1" } }),
        pending("b", { update: {}, checkpoint: { bytes: 5, total: 9 }, last_requested_ms: 7 }),
        pending("c", { last_requested_ms: 7 }),
      ],
    });
    const { packs } = tracker();
    const started = packs.start({ source: { modrinth: "v1" }, title: "Harbour" });
    await packs.restore();
    const state = packs.store.get();
    expect(state.restoring).toBe(false);
    expect(state.packs.map((entry) => [entry.id, entry.state, entry.target])).toEqual([
      ["b", "paused", "b"],
      ["c", "paused", undefined],
      [started, "working", undefined],
    ]);
    expect(held(packs, "b").progress).toMatchObject({
      stage: "Paused",
      resume_checkpoint: { bytes: 5, total: 9 },
    });
    expect(state.featuredId).toBe(started);
  });

  it.each([
    ["the stored install when it is pending", "c", "c"],
    ["the latest request otherwise, the earlier on a tie", "gone", "b"],
  ])("features %s", async (_case, stored, featured) => {
    nativePacks({
      pending_pack_installs: () =>
        ["a", "b", "c"].map((id, position) =>
          pending(id, { last_requested_ms: position === 0 ? 1 : 5 }),
        ),
    });
    const storage = memoryStorage();
    storage.write(FEATURED_KEY, stored);
    const { packs } = tracker(storage);
    await packs.restore();
    expect(packs.store.get().featuredId).toBe(featured);
  });

  it("toasts a pending list that cannot be read, and stops restoring", async () => {
    nativePacks({
      pending_pack_installs: () => {
        throw "Mismatched pending install ID";
      },
    });
    const { packs, options } = tracker();
    await packs.restore();
    expect(options.toast).toHaveBeenCalledWith(
      "Couldn’t load interrupted installs",
      "Mismatched pending install ID",
    );
    expect(packs.store.get().restoring).toBe(false);
  });

  it("hides a stalled speed, and retries a failure from the bytes already placed", async () => {
    vi.useFakeTimers();
    const native = nativePacks();
    const { packs } = tracker();
    const id = packs.start({ source: { modrinth: "v1" }, title: "Harbour" });
    const moving = {
      ...freshProgress(),
      phase: "files" as const,
      total: 3,
      bytes: 600,
      total_bytes: 1000,
      verified_bytes: 400,
      bytes_per_second: 2_000_000,
    };
    native.running.get(id)!.send(moving);
    expect(packTransferRate(held(packs, id))).toBeDefined();
    vi.advanceTimersByTime(5_000);
    expect(held(packs, id).progress.bytes_per_second).toBe(null);
    native.running.get(id)!.send({ ...moving, bytes: 700 });
    expect(packTransferRate(held(packs, id))).toBeDefined();

    native.running.get(id)!.settle("Download request failed", true);
    await vi.waitFor(() => expect(held(packs, id).state).toBe("failed"));
    expect(held(packs, id).error).toBe("Download request failed");
    vi.advanceTimersByTime(5_000);
    expect(held(packs, id).progress.bytes_per_second).toBe(2_000_000);

    packs.retry(held(packs, id));
    expect(held(packs, id).progress.resume_checkpoint).toEqual({ bytes: 400, total: 1000 });
    expect(packProgressPercent(held(packs, id))).toBe(41);
    expect(held(packs, id).error).toBeUndefined();
  });

  it("clears a pause that found nothing to pause without a word, and toasts one that failed", async () => {
    let answer: () => unknown = () => false;
    const native = nativePacks({ pause_pack_install: () => answer() });
    const { packs, options } = tracker();
    const id = packs.start({ source: { modrinth: "v1" }, title: "Harbour" });
    const pausing = packs.pause(id);
    expect(packStatusLabel(held(packs, id))).toBe("Pausing…");
    await pausing;
    expect(held(packs, id).pauseRequested).toBe(false);
    answer = () => {
      throw "Pack installation is not running";
    };
    await packs.pause(id);
    expect(held(packs, id).pauseRequested).toBe(false);
    expect(options.toast).toHaveBeenCalledWith(
      "Couldn’t pause installation",
      "Pack installation is not running",
    );
    expect(native.calls("pause_pack_install")).toEqual([
      { name: "pause_pack_install", args: { id } },
      { name: "pause_pack_install", args: { id } },
    ]);
  });

  it("dismisses an install only when it is not running, and asks the native side unless done", async () => {
    let refuse = false;
    const native = nativePacks({
      dismiss_pack_install: () => {
        if (refuse) throw "Pack installation is already running";
        return null;
      },
    });
    const { packs, options } = tracker();
    const failed = packs.start({ source: { modrinth: "v1" }, title: "Harbour" });
    expect(await packs.dismiss(failed)).toBe(false);
    native.running.get(failed)!.settle("Disk full", true);
    await vi.waitFor(() => expect(held(packs, failed).state).toBe("failed"));

    refuse = true;
    expect(await packs.dismiss(failed)).toBe(false);
    expect(options.toast).toHaveBeenCalledWith(
      "Couldn’t dismiss installation",
      "Pack installation is already running",
    );
    refuse = false;
    expect(await packs.dismiss(failed)).toBe(true);
    expect(options.forget).toHaveBeenCalledWith(failed);
    expect(packs.start({ source: { modrinth: "v1" }, title: "Harbour" })).not.toBe(failed);

    const done = packs.start({ source: { modrinth: "v2" }, title: "Harbour" });
    native.running.get(done)!.settle({ installed: { id: done } });
    await vi.waitFor(() => expect(held(packs, done).state).toBe("done"));
    const asked = native.calls("dismiss_pack_install").length;
    expect(await packs.dismiss(done)).toBe(true);
    expect(native.calls("dismiss_pack_install")).toHaveLength(asked);
    expect(options.forget).toHaveBeenCalledTimes(1);
  });
});
