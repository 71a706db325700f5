import { describe, expect, it } from "vitest";
import { formatBytes, formatTimeAgo, launchCaption } from "./format";

// The tests run in an English locale.
describe("formatBytes", () => {
  it.each([
    [0, "0 B", "0.0 B"],
    [1023, "1,023 B", "1,023.0 B"],
    [1024, "1 KiB", "1.0 KiB"],
    [1536, "1.5 KiB", "1.5 KiB"],
    // The unit is chosen before rounding.
    [1_048_575, "1,024 KiB", "1,024.0 KiB"],
    [5 * 1024 ** 4, "5,120 GiB", "5,120.0 GiB"],
  ])("%d bytes read %s, or %s fixed", (bytes, compact, fixed) => {
    expect(formatBytes(bytes)).toBe(compact);
    expect(formatBytes(bytes, "fixed")).toBe(fixed);
  });
});

describe("formatTimeAgo", () => {
  const now = Date.parse("2026-03-10T12:00:00Z");
  const back = (ms: number) => new Date(now - ms).toISOString();
  const HOUR = 3_600_000;
  it.each([
    [back(59_000), false, "just now"],
    [back(61_000), false, "1 minute ago"],
    [back(23 * HOUR), true, "Today"],
    [back(30 * HOUR), true, "Yesterday"],
    [back(30 * HOUR), false, "yesterday"],
    [back(3 * 24 * HOUR), false, "3 days ago"],
    [back(400 * 24 * HOUR), false, "last year"],
    [new Date(now + HOUR).toISOString(), false, "just now"],
    ["not a time", false, ""],
  ])("%s (day words %s) reads %j", (time, dayWords, text) => {
    expect(formatTimeAgo(time, now, dayWords)).toBe(text);
  });
});

describe("launchCaption", () => {
  it.each([
    [
      { label: "Libraries", completed: 52_428_800, total: 104_857_600, unit: "bytes" as const },
      "Libraries · 50.0 MiB of 100.0 MiB",
    ],
    [
      { label: "Assets", completed: 1200, total: 3000, unit: "files" as const },
      "Assets · 1,200 files of 3,000 files",
    ],
    [
      { label: "Assets", completed: 0, total: 0, unit: "files" as const },
      "Assets · 0 files of 0 files",
    ],
    [
      { label: "Java", completed: 1_572_864, total: null, unit: "bytes" as const },
      "Java · 1.5 MiB",
    ],
  ])("%j reads %s", (progress, text) => {
    expect(launchCaption(progress)).toBe(text);
  });
});
