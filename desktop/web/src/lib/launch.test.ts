import { launchState, type LaunchInputs } from "./launch";

const signedIn: LaunchInputs = {
  id: "i1",
  phase: "idle",
  jobKeys: [],
  recent: false,
  hasAccount: true,
  restoring: false,
  switching: false,
};

describe("what the Play control says", () => {
  it.each<
    [string, Partial<LaunchInputs>, string, { busy: boolean; stopIcon: boolean; noIcon: boolean }]
  >([
    ["an idle instance", {}, "Play", { busy: false, stopIcon: false, noIcon: false }],
    [
      "no account",
      { hasAccount: false },
      "Sign in",
      { busy: false, stopIcon: false, noIcon: false },
    ],
    [
      "an account being restored",
      { hasAccount: false, restoring: true },
      "Play",
      { busy: false, stopIcon: false, noIcon: false },
    ],
    [
      "an account being switched",
      { hasAccount: false, switching: true },
      "Play",
      { busy: false, stopIcon: false, noIcon: false },
    ],
    [
      "a running game without an account",
      { hasAccount: false, phase: "running" },
      "Stop",
      { busy: false, stopIcon: true, noIcon: false },
    ],
    [
      "a launch job",
      { jobKeys: ["launch:i1"] },
      "Starting…",
      { busy: true, stopIcon: false, noIcon: true },
    ],
    [
      "a preparing game",
      { phase: "preparing" },
      "Starting…",
      { busy: true, stopIcon: false, noIcon: true },
    ],
    [
      "a stopping game",
      { phase: "stopping" },
      "Stopping…",
      { busy: true, stopIcon: true, noIcon: true },
    ],
    [
      "a mod install job",
      { jobKeys: ["install:i1:x"] },
      "Play",
      { busy: true, stopIcon: false, noIcon: false },
    ],
    [
      "a running game on a Quick Play card",
      { phase: "running", recent: true },
      "Play",
      { busy: false, stopIcon: false, noIcon: false },
    ],
  ])("reads for %s", (_case, inputs, label, flags) => {
    const state = launchState({ ...signedIn, ...inputs });
    expect(state.label).toBe(label);
    expect({ busy: state.busy, stopIcon: state.stopIcon, noIcon: state.noIcon }).toEqual(flags);
  });

  it("holds a Quick Play card while its instance runs or is busy", () => {
    expect(launchState({ ...signedIn, recent: true, phase: "running" }).heldByRecent).toBe(true);
    expect(launchState({ ...signedIn, recent: true, jobKeys: ["prepare:i1"] }).heldByRecent).toBe(
      true,
    );
    expect(launchState({ ...signedIn, recent: true }).heldByRecent).toBe(false);
  });
});
