import { describe, expect, it } from "vitest";
import {
  buildSections,
  decideDrop,
  dropPlacement,
  filterSections,
  finishEdit,
  headingPassed,
  moveInstance,
  newGroupNameError,
  parseGroups,
  renameCheck,
  reorderGroup,
  type InstanceGroup,
} from "./groups";

const survival: InstanceGroup = { id: "g1", name: "Survival", instances: ["a", "b"] };
const tiles = ["a", "b", "c", "d"].map((id) => ({ id, name: id }));

describe("instance groups", () => {
  it("drops malformed stored entries and keeps the rest", () => {
    const text = JSON.stringify([
      survival,
      { id: "g2", name: "Bad", instances: [1] },
      "x",
      { id: "g3", name: "Ok", instances: [] },
    ]);
    expect(parseGroups(text)?.map((group) => group.id)).toEqual(["g1", "g3"]);
    expect(parseGroups("{")).toBeUndefined();
    expect(parseGroups(null)).toBeUndefined();
  });

  it("moves an instance to the end of Ungrouped when no group is named, storing the built-in group", () => {
    const moved = moveInstance([survival], "a")!;
    expect(moved).toEqual([
      { ...survival, instances: ["b"] },
      { id: "ungrouped", name: "Ungrouped", instances: ["a"] },
    ]);
    expect(moveInstance([survival], "a", "missing")).toBeUndefined();
  });

  it("deletes a group so its instances become ungrouped, and creates new groups first", () => {
    expect(finishEdit([survival], { kind: "delete", group: survival }, "", () => "n")).toEqual([]);
    const created = finishEdit(
      [survival],
      { kind: "create", instanceId: "a" },
      "  Modded ",
      () => "n",
    );
    expect(created).toEqual([
      { id: "n", name: "Modded", instances: ["a"] },
      { ...survival, instances: ["b"] },
    ]);
  });

  it("reorders only when the index changes", () => {
    expect(reorderGroup([survival], "g1", 0)).toBeUndefined();
    expect(reorderGroup([survival], "g1", 1)!.map((group) => group.id)).toEqual([
      "ungrouped",
      "g1",
    ]);
  });

  it.each([
    ["", "Enter a group name."],
    ["  ", "Enter a group name."],
    ["UnGrouped", "This name is already in use."],
    ["survival", "This name is already in use."],
    ["Modded", undefined],
  ])("judges the new group name %j", (name, error) => {
    expect(newGroupNameError([survival], name)).toBe(error);
  });

  it("allows renaming a group to itself in another case, not to the same text with blanks", () => {
    expect(renameCheck([survival], survival, "survival").canSave).toBe(true);
    expect(renameCheck([survival], survival, "  Survival ").canSave).toBe(false);
    expect(
      renameCheck([survival, { id: "g2", name: "Other", instances: [] }], survival, "other").error,
    ).toBe("A group with this name already exists.");
  });

  it("shows an empty Ungrouped section only when user groups exist", () => {
    expect(buildSections([], [])).toEqual([]);
    const sections = buildSections([{ id: "g1", name: "S", instances: [] }], []);
    expect(sections.map((section) => section.group.id)).toEqual(["g1", "ungrouped"]);
  });

  it("orders tiles by the group's list, unlisted ones after, and filters under a search", () => {
    const sections = buildSections([{ id: "g1", name: "S", instances: ["b", "a"] }], tiles);
    expect(sections.map((section) => section.tiles.map((tile) => tile.id))).toEqual([
      ["b", "a"],
      ["c", "d"],
    ]);
    const filtered = filterSections(sections, [tiles[3]!, tiles[0]!]);
    expect(filtered.map((section) => section.tiles.map((tile) => tile.id))).toEqual([["a"], ["d"]]);
  });

  it("places a drop under a search before the same tile of the full group", () => {
    // Full group a b c d; the search shows a and d; dropping c at shown index 1 lands before d.
    expect(dropPlacement(["a", "b", "c", "d"], ["a", "d"], "c", 1)).toEqual({
      members: ["a", "b", "d"],
      index: 2,
    });
    expect(dropPlacement(["a", "b"], ["a"], "x", 5)).toEqual({ members: ["a", "b"], index: 2 });
  });

  it("turns drag ends into moves", () => {
    const sections = [
      { id: "g1", shown: 2 },
      { id: "ungrouped", shown: 3 },
    ];
    const source = {
      type: "instance" as const,
      id: "a",
      initialIndex: 0,
      index: 0,
      initialGroup: "g1",
      group: "g1",
    };
    // A short move that changes nothing is left to the click.
    expect(decideDrop({ cancelled: false, source, sections })).toBeUndefined();
    expect(
      decideDrop({ cancelled: true, source: { ...source, index: 1 }, sections }),
    ).toBeUndefined();
    expect(decideDrop({ cancelled: false, source: { ...source, index: 1 }, sections })).toEqual({
      kind: "instance",
      instanceId: "a",
      groupId: "g1",
      index: 1,
    });
    expect(
      decideDrop({
        cancelled: false,
        source,
        target: { type: "destination", id: "drop-ungrouped" },
        sections,
      }),
    ).toEqual({ kind: "instance", instanceId: "a", groupId: "ungrouped", index: 3 });
    expect(
      decideDrop({
        cancelled: false,
        source,
        target: { type: "instance", id: "c", group: "ungrouped", index: 1 },
        sections,
      }),
    ).toEqual({ kind: "instance", instanceId: "a", groupId: "ungrouped", index: 1 });
    const heading = {
      type: "group" as const,
      id: "g1",
      initialIndex: 0,
      index: 1,
      initialGroup: "headings",
      group: "headings",
    };
    expect(decideDrop({ cancelled: false, source: heading, sections })).toEqual({
      kind: "group",
      groupId: "g1",
      targetGroupId: "ungrouped",
    });
  });
});

describe("a dragged heading takes another heading's place", () => {
  it.each([
    ["from above, pointer above the centre", 90, 100, 0, 2, false],
    ["from above, pointer on the centre", 100, 100, 0, 2, true],
    ["from above, pointer below the centre", 110, 100, 1, 2, true],
    ["from below, pointer below the centre", 110, 100, 3, 2, false],
    ["from below, pointer above the centre", 90, 100, 3, 2, true],
  ])("%s", (_case, pointer, centre, from, to, passed) => {
    expect(headingPassed(pointer, centre, from, to)).toBe(passed);
  });
});
