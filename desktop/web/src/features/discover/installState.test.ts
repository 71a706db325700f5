import { describe, expect, it } from "vitest";
import type { CatalogueHit } from "../../lib/catalogue";
import { sampleInstance } from "../../preview/builders";
import type { Job } from "../../store/jobs";
import { hitInstallState } from "./installState";

const hit = (project_id: string, provider: CatalogueHit["provider"], title = "Glowvine") =>
  ({ project_id, provider, title }) as CatalogueHit;
const paired = { ...hit("mr1", "modrinth"), alternate: hit("cf:7", "curseforge") };
const membership = (...projects: string[]) => ({
  projects: new Set(projects),
  error: "",
  loading: false,
});
const job = (changes: Partial<Job>): Job => ({
  key: "k",
  kind: "install",
  title: "Glowvine",
  instanceId: "i",
  state: "working",
  message: "",
  ...changes,
});
const modded = sampleInstance("i", "Modded", "1.21.1", "fabric", "0.16.0");
const install = () => undefined;

describe("the install state of a Discover hit", () => {
  it("counts a hit installed when either member is in the instance, never for modpacks", () => {
    const state = (kind: "mod" | "modpack", projects: string[]) =>
      hitInstallState(paired, {
        kind,
        instance: modded,
        membership: membership(...projects),
        jobs: [],
        install,
      }).installed;
    expect(state("mod", ["cf:7"])).toBe(true);
    expect(state("mod", ["mr1"])).toBe(true);
    expect(state("mod", ["other"])).toBe(false);
    expect(state("modpack", ["mr1"])).toBe(false);
  });

  it.each([
    [job({}), true],
    [job({ kind: "pack" }), true],
    [job({ state: "failed" }), false],
    [job({ title: "Other" }), false],
    [job({ instanceId: "elsewhere" }), false],
    [job({ kind: "prepare" }), false],
  ])("reads %j as installing: %s", (running, working) => {
    expect(
      hitInstallState(paired, {
        kind: "mod",
        instance: modded,
        membership: membership(),
        jobs: [running],
        install,
      }).working,
    ).toBe(working);
  });

  it("offers no install of a mod on a vanilla instance's page, and every kind elsewhere", () => {
    const vanilla = sampleInstance("v", "Vanilla", "1.21.1", "vanilla");
    const offered = (kind: "mod" | "resourcepack", instance: typeof vanilla | undefined) =>
      hitInstallState(paired, { kind, instance, membership: membership(), jobs: [], install })
        .install;
    expect(offered("mod", vanilla)).toBeUndefined();
    expect(offered("resourcepack", vanilla)).toBe(install);
    expect(offered("mod", modded)).toBe(install);
    expect(offered("mod", undefined)).toBe(install);
  });
});
