import { describe, expect, it } from "vitest";
import type { Status } from "../bridge/records";
import { phaseLabel, restartBlocker, statusMessage } from "./updates";

const status = (phase: Status["phase"]) => ({ phase }) as Status;
const instances = [
  { id: "a", name: "Alpha" },
  { id: "b", name: "Beta" },
];

describe("restart to update", () => {
  it.each([
    [{ b: "running" }, [], "Close Minecraft in Beta to restart and update."],
    [{ a: "preparing", b: "running" }, [], "Alpha is preparing to launch."],
    [{ a: "stopping" }, [], "Waiting for Alpha to close."],
    [
      {},
      [{ key: "pack:x", title: "Skyblock", state: "working" }],
      "Pause the installation of Skyblock or let it finish to update.",
    ],
    [
      {},
      [{ key: "prepare:x", title: "Alpha", state: "working" }],
      "Verifying game files for Alpha.",
    ],
    [
      {},
      [{ key: "modrinth:x:y", title: "Sodium", state: "working" }],
      "Installing Sodium. You can restart when it finishes.",
    ],
    [{ a: "idle" }, [{ key: "pack:x", title: "Done", state: "done" }], undefined],
  ] as const)("with statuses %o and jobs %o says %s", (phases, jobs, text) => {
    const statuses = new Map(Object.entries(phases).map(([id, phase]) => [id, status(phase)]));
    expect(restartBlocker(instances, statuses, jobs)).toBe(text);
  });

  it("labels only the phases the toolbar shows and words every settings phase", () => {
    expect(phaseLabel("current")).toBeUndefined();
    expect(phaseLabel("ready")).toBe("Update ready");
    expect(statusMessage(undefined, false)).toBe("Updates are available in the desktop app.");
    expect(statusMessage(undefined, true)).toBe("Loading update status…");
    expect(
      statusMessage(
        {
          phase: "ready",
          version: "1.2",
          revision: 1,
          currentVersion: "1.1",
          channel: "preview",
          downloaded: 0,
        },
        true,
      ),
    ).toBe("Project Orvane 1.2 is ready to install.");
  });
});
