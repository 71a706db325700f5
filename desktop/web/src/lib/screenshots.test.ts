import { describe, expect, it } from "vitest";
import type { Screenshot } from "../bridge/records";
import { afterDeletion, arrangeShots, filmstripStart, galleryShot } from "./screenshots";

const NOW = new Date(2024, 4, 10, 12, 0, 0).getTime();
const shot = (
  filename: string,
  modified: number,
  instanceName = "Survival Island",
): Screenshot => ({
  instanceId: instanceName === "Survival Island" ? "a" : "b",
  instanceName,
  filename,
  modified,
  size: 10,
  key: btoa(filename),
});
const at = (day: number, hours = 12) => new Date(2024, 4, day, hours, 0, 0).getTime();

describe("screenshot gallery", () => {
  it("dates a shot by its name before its modified time", () => {
    const named = galleryShot(shot("2024-05-01_13.45.10.png", at(9)), NOW, "en-GB");
    expect(named.timestamp).toBe(new Date(2024, 4, 1, 13, 45, 10).getTime());
    expect(named.timestampName).toBe(true);
    expect(named.title).toBe(named.day);
    const plain = galleryShot(shot("sunset.png", at(9)), NOW, "en-GB");
    expect([plain.title, plain.timestampName]).toEqual(["sunset", false]);
  });

  it.each([
    [new Date(2024, 4, 9, 23, 59).getTime(), "Yesterday"],
    [at(10, 0), "Today"],
    [at(4), new Date(at(4)).toLocaleDateString("en-GB", { weekday: "long" })],
    [at(3), new Date(at(3)).toLocaleDateString("en-GB", { dateStyle: "long" })],
  ])("labels the day of %s as %s", (modified, label) => {
    expect(galleryShot(shot("x.png", modified), NOW, "en-GB").dayLabel).toBe(label);
  });

  it("finds shots by every word of the search and sorts names numerically", () => {
    const shots = [
      shot("base 10.png", at(9)),
      shot("base 2.png", at(9)),
      shot("cave.png", at(9), "Creative"),
      shot("old.png", at(1)),
    ].map((entry) => galleryShot(entry, NOW));
    const [group] = arrangeShots(shots, " Yesterday  survival ", "name", "none");
    expect(group!.shots.map((entry) => entry.filename)).toEqual(["base 2.png", "base 10.png"]);
  });

  it("groups by date in time order and by instance by name", () => {
    const shots = [
      shot("a.png", at(9)),
      shot("b.png", at(10)),
      shot("c.png", at(9), "Creative"),
    ].map((entry) => galleryShot(entry, NOW));
    expect(arrangeShots(shots, "", "oldest", "date").map((group) => group.label)).toEqual([
      "Yesterday",
      "Today",
    ]);
    expect(arrangeShots(shots, "", "newest", "instance").map((group) => group.label)).toEqual([
      "Creative",
      "Survival Island",
    ]);
  });

  it("shows five filmstrip thumbnails around the open shot", () => {
    expect([1, 2, 6, 9, 10].map((n) => filmstripStart(n, 10))).toEqual([1, 1, 4, 6, 6]);
    expect(filmstripStart(2, 3)).toBe(1);
  });

  it("moves to the next shot after a deletion, or the previous at the end", () => {
    const list = ["x.png", "y.png"].map((name) => galleryShot(shot(name, at(9)), NOW));
    expect(afterDeletion(list, list[0]!.id)).toBe(list[1]!.id);
    expect(afterDeletion(list, list[1]!.id)).toBe(list[0]!.id);
    expect(afterDeletion(list.slice(0, 1), list[0]!.id)).toBeUndefined();
  });
});
