import { describe, expect, it } from "vitest";
import type { Contact, Snapshot } from "../bridge/records";
import { defaultHeadIndex, playerQuery, rosterRows, rowLabel, searchRelation } from "./friends";

const contact = (id: string, name: string, extra: Partial<Contact> = {}): Contact => ({
  id,
  name,
  online: false,
  busy: false,
  playing: null,
  playing_seconds: 0,
  ...extra,
});

const SNAPSHOT: Snapshot = {
  privacy: { visible: true, requests: true },
  friends: [
    contact("f1", "Quarry"),
    contact("f2", "Lantern", { online: true, playing: { modpack: { name: "Skyblock" } } }),
    contact("f3", "Moss", { online: true, busy: true, playing: {} }),
    contact("f4", "Pebble", { online: true }),
  ],
  incoming: [{ id: "i1", name: "Tide" }],
  outgoing: [{ id: "o1", name: "Ember" }],
  blocked: [{ id: "b1", name: "Grief" }],
  online: 12,
};

describe("friends roster", () => {
  it("lists requests, online then offline friends, sent requests and blocked players", () => {
    const rows = rosterRows(SNAPSHOT, "");
    expect(rows.map((row) => [rowLabel(row), row.presence, row.primary, row.menu])).toEqual([
      ["Tide, Incoming request", undefined, undefined, ["accept", "decline", "block"]],
      ["Lantern, Playing Skyblock", "playing", undefined, ["remove", "block"]],
      ["Moss, Busy", "busy", undefined, ["remove", "block"]],
      ["Pebble, Online", "online", undefined, ["remove", "block"]],
      ["Quarry, Offline", "offline", undefined, ["remove", "block"]],
      ["Ember, Request sent", undefined, "cancel", ["cancel"]],
      ["Grief, Blocked", undefined, "unblock", ["unblock"]],
    ]);
  });

  it("filters by name and reads a missing list or modpack as empty", () => {
    expect(rosterRows(SNAPSHOT, "peb").map((row) => row.name)).toEqual(["Pebble"]);
    const sparse = {
      privacy: SNAPSHOT.privacy,
      friends: [contact("f", "Solo", { online: true, playing: { modpack: null } })],
      online: 1,
    } as unknown as Snapshot;
    expect(rosterRows(sparse, "").map(rowLabel)).toEqual(["Solo, Playing"]);
  });

  it.each([
    ["Steve", "steve"],
    ["  notch_2 ", "notch_2"],
    ["has space", undefined],
    ["a".repeat(17), undefined],
    ["a".repeat(16), "a".repeat(16)],
    ["née", undefined],
  ])("takes %j as the username %j", (text, query) => {
    expect(playerQuery(text)).toBe(query);
  });

  it.each([
    ["5c1e0f9a00004000800000000000aa01", new Set<string>(), "label:You"],
    ["f2", new Set<string>(), "label:Friends"],
    ["b1", new Set<string>(), "label:Blocked"],
    ["o1", new Set<string>(), "label:Pending"],
    ["i1", new Set(["i1"]), "incoming"],
    ["n1", new Set(["n1"]), "label:Submitted"],
    ["n1", new Set<string>(), "add"],
  ])("places the searched player %s", (id, submitted, expected) => {
    const relation = searchRelation(
      { id, name: "x" },
      SNAPSHOT,
      "5c1e0f9a-0000-4000-8000-00000000AA01",
      submitted,
    );
    expect(relation.kind === "label" ? `label:${relation.text}` : relation.kind).toBe(expected);
  });

  it("gives each player one of 18 default heads from the id's groups as signed integers", () => {
    // 0xffffffff is -1 as a signed integer: -1 XOR 0 XOR 0 XOR 0 = -1, and -1 mod 18 wraps to 17.
    expect(defaultHeadIndex("ffffffff-0000-0000-0000-000000000000")).toBe(17);
    expect(defaultHeadIndex("00000000-0000-0000-0000-000000000013")).toBe(1);
    expect(defaultHeadIndex("00000013-0000-0000-0000-000000000013")).toBe(0);
  });
});
