import { describe, expect, it } from "vitest";
import type { Instance } from "../../bridge/records";
import {
  isDirty,
  loaderSelectionPending,
  pickLoaderVersion,
  recordToSave,
  textsOf,
  withFreshLoaderVersion,
} from "./editorRules";
import { sampleInstance } from "../../preview/builders";

const record: Instance = sampleInstance("i", "Modded", "1.21.1", "fabric", "0.16.0");

const versions = [
  { version: "47.2", latest: true, recommended: false },
  { version: "47.1", latest: false, recommended: true },
];

describe("instance editor", () => {
  it("saves trimmed non-empty argument lines and is clean afterwards", () => {
    const texts = { preset: " -XX:+UseG1GC \n\n", custom: "  -Dfoo=bar\n \n" };
    expect(isDirty(record, record, texts)).toBe(true);
    const saved = recordToSave(record, texts);
    expect(saved.user_jvm_args).toEqual(["-Dfoo=bar"]);
    expect(isDirty(saved, saved, textsOf(saved))).toBe(false);
  });

  it("holds saving until the new loader's versions arrive, and picks the recommended one", () => {
    const forge = { ...record, loader: { kind: "forge" as const, version: "" } };
    expect(loaderSelectionPending(record, forge, undefined)).toBe(true);
    const picked = {
      ...forge,
      loader: { kind: "forge" as const, version: pickLoaderVersion("", versions) },
    };
    expect(picked.loader.version).toBe("47.1");
    expect(loaderSelectionPending(record, picked, { pair: "1.21.1:forge", versions })).toBe(false);
  });

  it("keeps the saved loader version when the game version and loader return to the saved ones", () => {
    expect(loaderSelectionPending(record, record, undefined)).toBe(false);
    expect(pickLoaderVersion("47.2", versions)).toBe("47.2");
    expect(pickLoaderVersion("", [])).toBe("");
  });

  it("takes back the saved loader version when the loader is switched away and back", () => {
    const fabricVersions = [
      { version: "0.16.5", latest: true, recommended: true },
      { version: "0.16.0", latest: false, recommended: false },
    ];
    const forge = withFreshLoaderVersion(
      { ...record, loader: { kind: "forge", version: "" } },
      record,
      versions,
    );
    expect(forge.loader).toEqual({ kind: "forge", version: "47.1" });
    const back = withFreshLoaderVersion(
      { ...forge, loader: { kind: "fabric", version: "" } },
      record,
      fabricVersions,
    );
    expect(back.loader).toEqual(record.loader);
    expect(isDirty(record, back, textsOf(record))).toBe(false);
    // A saved version the list no longer has gives way to the recommended one.
    const gone = withFreshLoaderVersion(
      { ...forge, loader: { kind: "fabric", version: "" } },
      record,
      fabricVersions.slice(0, 1),
    );
    expect(gone.loader.version).toBe("0.16.5");
  });
});
