import type { Instance, Status } from "../../bridge/records";
import { freshProgress, type PackInstall } from "../../lib/packInstalls";
import { activityGroups } from "./activityGroups";
import { jobOf } from "../../testing/jobs";

describe("the groups of the activity view", () => {
  const pack = (id: string, state: PackInstall["state"]): PackInstall => ({
    id,
    source: { modrinth: id },
    title: id,
    state,
    progress: freshProgress(),
    pauseRequested: false,
  });
  const instance = { id: "i1", name: "One" } as Instance;
  const status = (phase: Status["phase"]) => ({ phase }) as Status;

  it("lists running packs under Downloads, finished ones under Completed, and hides a launch the instance row shows", () => {
    const groups = activityGroups(
      [pack("p1", "working"), pack("p2", "done")],
      [
        jobOf("launch:i1", { kind: "launch", instanceId: "i1" }),
        jobOf("content", { state: "failed" }),
        jobOf("pack:p1", { kind: "pack" }),
        jobOf("pack:p2", { kind: "pack", state: "done" }),
      ],
      [instance],
      new Map([["i1", status("preparing")]]),
    );
    expect(groups.downloads.map((install) => install.id)).toEqual(["p1"]);
    expect(groups.tasks.map((entry) => entry.key)).toEqual(["content"]);
    expect(groups.instances.map((entry) => entry.id)).toEqual(["i1"]);
    expect(groups.completed.map((entry) => entry.key)).toEqual(["pack:p2"]);
  });
});
