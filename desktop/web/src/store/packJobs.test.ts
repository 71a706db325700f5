import type { PackOutcome } from "../bridge/records";
import { fakeNativeSide, nativeLauncher } from "../testing/nativeSide";

describe("modpack installs among the launcher's jobs", () => {
  afterEach(() => {
    delete window.__ORVANE__;
  });

  it("follow the store's own jobs, carry the install's state, and are dismissed with it", async () => {
    let finish: (outcome: PackOutcome) => void = () => undefined;
    const calls: string[] = [];
    fakeNativeSide((name) => {
      calls.push(name);
      if (name === "install_pack") return new Promise((resolve) => (finish = resolve));
      if (name === "install_content") return Promise.resolve(1);
      return Promise.resolve(null);
    });
    const launcher = nativeLauncher();
    const id = launcher.packs.start({ source: { modrinth: "v1" }, title: "Skyblock" });
    await launcher.runJob("launch", "launch:x", "Survival", async () => 0);
    const jobs = () => launcher.store.get().jobs.map((job) => [job.key, job.kind, job.state]);
    expect(jobs()).toEqual([
      ["launch:x", "launch", "done"],
      ["pack:p1", "pack", "working"],
    ]);
    expect(launcher.store.get().jobs[1]!.message).toBe("Resolving pack version");

    launcher.dismissJob(`pack:${id}`);
    expect(jobs()).toHaveLength(2);
    finish({ installed: { id, name: "Skyblock" } as never });
    await vi.waitFor(() => expect(jobs()[1]).toEqual(["pack:p1", "pack", "done"]));
    launcher.dismissJob("pack:p1");
    await vi.waitFor(() => expect(jobs()).toEqual([["launch:x", "launch", "done"]]));
    expect(calls).not.toContain("dismiss_pack_install");
  });
});
