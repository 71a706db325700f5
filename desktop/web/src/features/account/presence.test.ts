import { describe, expect, it } from "vitest";
import type { Snapshot } from "../../bridge/records";
import type { Readiness } from "../../store/auth";
import { nameplateDescription, type Presence, statusLabel } from "./presence";

const snapshot = (availability: Snapshot["availability"], visible = true) => ({
  data: { availability, privacy: { visible, requests: true } },
});

describe("nameplate presence", () => {
  it.each<[string, Readiness, Presence, string, string]>([
    ["still polling", "ready", {}, "Checking status…", "Signed in"],
    ["reported busy", "ready", snapshot("busy"), "Busy", "Busy"],
    ["hidden by privacy, no report", "ready", snapshot(null, false), "Invisible", "Invisible"],
    ["an old service", "ready", snapshot(null), "Status unavailable", "Signed in"],
    ["a failed poll", "ready", { unavailable: true }, "Status unavailable", "Signed in"],
    ["restoring", "pending", snapshot("online"), "Online", "Checking sign-in"],
    ["a failed sign-in", "error", {}, "Checking status…", "Account needs attention"],
    ["signed out", "signed-out", {}, "Checking status…", "Signed out"],
  ])("%s", (_, readiness, presence, status, description) => {
    expect(statusLabel(presence)).toBe(status);
    expect(nameplateDescription(readiness, presence)).toBe(description);
  });
});
