import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ToastOptions } from "../ui/feedback";
import { dependentsOf, showRemovalToast, unusedDependencies, type RemovalRow } from "./removal";

const calls: [string, Record<string, unknown>][] = [];
let undoFails = false;
vi.mock("../bridge/wire", () => ({
  invoke: async (name: string, args: Record<string, unknown>) => {
    calls.push([name, args]);
    if (name === "undo_content_removal" && undoFails) throw "This removal can no longer be undone";
    return name === "undo_content_removal" ? ["a.jar"] : null;
  },
}));

const row = (filename: string, required_by: string[] = [], dependency = false): RemovalRow => ({
  filename,
  required_by,
  dependency,
});

describe("what a removal takes along", () => {
  it("finds direct and indirect dependents by base name", () => {
    const rows = [
      row("lib.jar", ["a.jar.disabled"]),
      row("a.jar.disabled", ["b.jar"]),
      row("b.jar", ["lib.jar"]),
    ];
    expect(dependentsOf(rows, "lib.jar").map((entry) => entry.filename)).toEqual([
      "a.jar.disabled",
      "b.jar",
    ]);
  });

  it.each([
    // X requires M1 (managed) which requires M2 (managed): both go.
    [
      [row("x.jar"), row("m1.jar", ["x.jar"], true), row("m2.jar", ["m1.jar"], true)],
      ["m1.jar", "m2.jar"],
    ],
    // M1 kept: the walk stops there.
    [[row("x.jar"), row("m1.jar", ["x.jar"]), row("m2.jar", ["m1.jar"], true)], []],
    // A managed dependency that a staying file also needs is kept.
    [[row("x.jar"), row("y.jar"), row("m.jar", ["x.jar", "y.jar"], true)], []],
  ])("leaves the unused managed dependencies %#", (rows, expected) => {
    expect(unusedDependencies(rows, ["x.jar"]).map((entry) => entry.filename)).toEqual(expected);
  });
});

describe("the removal toast", () => {
  let toasts: { title: string; options: ToastOptions }[];
  const deps = () => ({
    toast: (title: string, options: ToastOptions) => toasts.push({ title, options }),
    changed: vi.fn(),
    displayName: (name: string) => name.replace(/\.jar$/, ""),
  });
  const removed = { batch: "b1", filenames: ["a.jar"], managed_dependencies: [] };
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  beforeEach(() => {
    toasts = [];
    calls.length = 0;
    undoFails = false;
  });

  it("finishes an expired mod removal exactly once", () => {
    showRemovalToast("i1", "mod", removed, deps());
    expect(toasts[0]!.title).toBe("Removed a");
    expect(toasts[0]!.options.duration).toBe(10_000);
    toasts[0]!.options.onExpire!();
    toasts[0]!.options.onExpire!();
    expect(calls).toEqual([["finish_mod_removal", { id: "i1", batch: "b1" }]]);
  });

  it("never finishes an undone removal, nor any removal of other kinds", async () => {
    const held = deps();
    showRemovalToast("i1", "mod", removed, held);
    toasts[0]!.options.action!.onClick();
    await settle();
    toasts[0]!.options.onExpire!();
    expect(calls.map(([name]) => name)).toEqual(["undo_content_removal"]);
    expect(held.changed).toHaveBeenCalledWith("i1");
    expect(toasts[1]!.title).toBe("Restored a");

    showRemovalToast("i1", "resourcepack", { ...removed, filenames: ["p.zip", "q.zip"] }, deps());
    expect(toasts[2]!.title).toBe("Removed 2 items");
    toasts[2]!.options.onExpire!();
    expect(calls.map(([name]) => name)).toEqual(["undo_content_removal"]);
  });

  it("hands the finishing to the error toast of a failed undo", async () => {
    undoFails = true;
    showRemovalToast(
      "i1",
      "mod",
      { ...removed, managed_dependencies: ["x.jar", "y.jar", "z.jar"] },
      deps(),
    );
    expect(toasts[0]!.options.description).toBe("Including 3 unused managed dependencies.");
    toasts[0]!.options.action!.onClick();
    await settle();
    expect(toasts[1]).toMatchObject({
      title: "Couldn’t undo removal",
      options: { duration: 10_000 },
    });
    toasts[1]!.options.onExpire!();
    expect(calls.map(([name]) => name)).toEqual(["undo_content_removal", "finish_mod_removal"]);
  });
});
