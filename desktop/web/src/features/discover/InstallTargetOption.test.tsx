import type { Instance } from "../../bridge/records";
import type { CheckResult } from "../../lib/installTargets";
import { targetOption } from "./InstallTargetOption";

const INSTANCE = {
  id: "i1",
  name: "Skyblock",
  game_version: "1.20.1",
  loader: { kind: "fabric" },
  icon_url: null,
} as unknown as Instance;

const VERSION = { id: "v1", name: "Sodium 0.5" };

describe("an install target's option", () => {
  it.each<[string, CheckResult | undefined, boolean, boolean, string?, string?]>([
    ["unchecked", undefined, false, true],
    ["compatible", { versions: [VERSION], installed: false }, false, false],
    [
      "installed",
      { versions: [VERSION], installed: true },
      false,
      true,
      "Sodium is already installed in Skyblock.",
    ],
    [
      "failed",
      { versions: [], error: "disk unreadable" },
      false,
      true,
      undefined,
      "Couldn’t check compatibility: disk unreadable",
    ],
    [
      "without versions",
      { versions: [], installed: false },
      false,
      true,
      undefined,
      "No compatible version for Minecraft 1.20.1 / Fabric.",
    ],
    [
      "without the fixed release",
      { versions: [], installed: false },
      true,
      true,
      undefined,
      "This release is incompatible with this instance.",
    ],
  ])("%s", (_, result, release, disabled, info, warning) => {
    const option = targetOption(INSTANCE, result, "Sodium", release);
    expect(option.label).toBe("Skyblock · 1.20.1 · Fabric");
    expect(option.disabled).toBe(disabled);
    expect(option.info).toBe(info);
    expect(option.warning).toBe(warning);
  });
});
