import { describe, expect, it, vi } from "vitest";
import type { Instance } from "../bridge/records";
import {
  checkTargets,
  defaultTarget,
  rankCandidates,
  shownOrder,
  type CheckResult,
} from "./installTargets";

const calls: [string, Record<string, unknown>][] = [];
vi.mock("../bridge/wire", () => ({
  invoke: async (name: string, args: Record<string, unknown>) => {
    calls.push([name, args]);
    await new Promise((resolve) => setTimeout(resolve, 1));
    if (name === "check_project_membership") return args.id === "held";
    return args.id === "old" ? [] : [{ id: "v1", name: "1.0", version_type: "release" }];
  },
}));

const instance = (
  id: string,
  name: string,
  game = "1.21.4",
  loader: Instance["loader"]["kind"] = "fabric",
) => ({ id, name, game_version: game, loader: { kind: loader } }) as Instance;

const ok: CheckResult = { versions: [{ id: "v1", name: "1.0" }], installed: false };
const none: CheckResult = { versions: [], installed: false };

describe("install targets", () => {
  it("ranks by the later of the recent plays and the native time, then by name", () => {
    const ranking = rankCandidates(
      [instance("a", "beta"), instance("b", "Alpha"), instance("c", "gamma")],
      [
        { instance_id: "c", last_played: "2026-01-02T00:00:00Z" } as never,
        { instance_id: "a", last_played: "nonsense" } as never,
      ],
      { a: Date.parse("2026-01-03T00:00:00Z") },
    );
    expect(ranking.map((candidate) => candidate.instance.id)).toEqual(["a", "c", "b"]);
  });

  it("waits for the first ranked candidate before choosing a default", () => {
    const ranking = rankCandidates(
      [instance("a", "A"), instance("b", "B"), instance("c", "C")],
      [],
      {},
    );
    expect(defaultTarget(ranking, new Map([["b", ok]]))).toBeUndefined();
    expect(
      defaultTarget(
        ranking,
        new Map([
          ["a", none],
          ["b", ok],
        ]),
      )?.id,
    ).toBe("b");
    expect(
      defaultTarget(
        ranking,
        new Map([
          ["a", { versions: [], installed: true }],
          ["c", ok],
        ]),
      ),
    ).toBeUndefined();
    // Nothing compatible at all: the first that does not hold the project yet.
    const checked = new Map<string, CheckResult>([
      ["a", { versions: [], installed: true }],
      ["b", none],
      ["c", none],
    ]);
    expect(defaultTarget(ranking, checked)?.id).toBe("b");
    expect(
      shownOrder(
        ranking,
        new Map([
          ["a", none],
          ["c", ok],
        ]),
      ).map((entry) => entry.instance.id),
    ).toEqual(["c", "b", "a"]);
  });

  it("shares one version request between instances of one game version and loader, and asks nothing of known ones", async () => {
    calls.length = 0;
    const ranking = rankCandidates(
      [
        instance("one", "One"),
        instance("two", "Two"),
        instance("held", "Held"),
        instance("plain", "Plain", "1.21.4", "vanilla"),
        instance("old", "Old", "1.20.1"),
      ],
      [],
      {},
    );
    const results = new Map<string, CheckResult>();
    await checkTargets(
      ranking,
      { kind: "mod", projectId: "p-share", members: ["p-share"], curseforge: false },
      { held: true, one: false },
      (id, result) => results.set(id, result),
      () => true,
    );
    const versionCalls = calls
      .filter(([name]) => name === "content_versions")
      .map(([, args]) => args.id);
    // "one" and "two" share a request; "held" is known to hold it and "plain" has no loader.
    expect(versionCalls).toContain("old");
    expect(versionCalls).toHaveLength(2);
    expect(
      calls
        .filter(([name]) => name === "check_project_membership")
        .map(([, args]) => args.id)
        .sort(),
    ).toEqual(["old", "plain", "two"]);
    expect(results.get("held")).toEqual({ versions: [], installed: true });
    expect(results.get("plain")).toEqual({ versions: [], installed: false });
    expect(results.get("two")!.versions).toHaveLength(1);
  });
});
