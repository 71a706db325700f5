import type { Job } from "../store/jobs";
import { activityGroups } from "../features/activity/ActivityView";
import { freshProgress, type PackInstall } from "./packInstalls";
import { nextQueue, noticesOf } from "./notices";
import type { Instance, Status } from "../bridge/records";

const job = (key: string, changes: Partial<Job>): Job => ({
  key,
  kind: "install",
  title: key,
  state: "working",
  message: "",
  ...changes,
});

describe("notices of the notification center", () => {
  it("tells failed installs and installs waiting for files, with the number of files", () => {
    const request = { kind: "mod", curseforge: true, id: "i", version: "v" } as const;
    const notices = noticesOf([
      job("a", { state: "failed" }),
      job("b", { kind: "pack", missingFiles: 1 }),
      job("c", { state: "paused", missingFiles: 2, content: request }),
      job("d", { kind: "pack", state: "paused", missingFiles: 2 }),
      job("e", { kind: "launch", state: "failed" }),
    ]);
    expect(notices.map((notice) => [notice.key, notice.text])).toEqual([
      ["failed:a", "a installation failed"],
      ["manual:b", "b needs 1 manual download"],
      ["manual:c", "c needs 2 manual downloads"],
    ]);
  });

  it("previews new notices in order, and never those that appeared while previews were suppressed", () => {
    let queue = nextQueue({ seen: [], waiting: [] }, [], false);
    queue = nextQueue(queue, ["x"], true);
    queue = nextQueue(queue, ["x"], false);
    expect(queue.waiting).toEqual([]);
    queue = nextQueue(queue, ["x", "y", "z"], false);
    expect(queue.waiting).toEqual(["y", "z"]);
    queue = nextQueue(queue, ["x", "z"], false);
    expect(queue.waiting).toEqual(["z"]);
  });
});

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
        job("launch:i1", { kind: "launch", instanceId: "i1" }),
        job("content", { state: "failed" }),
        job("pack:p1", { kind: "pack" }),
        job("pack:p2", { kind: "pack", state: "done" }),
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
