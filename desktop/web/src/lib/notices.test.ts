import { nextQueue, noticesOf } from "./notices";
import { jobOf } from "../testing/jobs";

describe("notices of the notification center", () => {
  it("tells failed installs and installs waiting for files, with the number of files", () => {
    const request = { kind: "mod", curseforge: true, id: "i", version: "v" } as const;
    const notices = noticesOf([
      jobOf("a", { state: "failed" }),
      jobOf("b", { kind: "pack", missingFiles: 1 }),
      jobOf("c", { state: "paused", missingFiles: 2, content: request }),
      jobOf("d", { kind: "pack", state: "paused", missingFiles: 2 }),
      jobOf("e", { kind: "launch", state: "failed" }),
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
