import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import type { Instance } from "../../bridge/records";
import { sampleInstance } from "../../preview/builders";
import { LauncherProvider } from "../../store/provider";
import { fakeNativeSide, nativeLauncher } from "../../testing/nativeSide";
import { useInstanceEditor } from "./useInstanceEditor";

const forgeVersions = [
  { version: "52.0.2", latest: true, recommended: false },
  { version: "52.0.1", latest: false, recommended: true },
];

/** The native side lists Forge versions; a request answers when the test lets it (or at once). */
function loaderVersionSide(hold: (pair: string) => Promise<void> = async () => undefined) {
  const asked: string[] = [];
  fakeNativeSide(async (name, args) => {
    if (name !== "loader_versions") return null;
    const pair = `${String(args.game)}:${String(args.kind)}`;
    asked.push(pair);
    await hold(pair);
    if (args.kind === "forge") return forgeVersions;
    return [{ version: "0.16.9", latest: true, recommended: true }];
  });
  return asked;
}

function renderEditor(instance: Instance) {
  const launcher = nativeLauncher();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <LauncherProvider launcher={launcher}>{children}</LauncherProvider>
  );
  return renderHook(() => useInstanceEditor(instance, true, () => undefined), { wrapper });
}

describe("the instance editor's loader versions", () => {
  afterEach(() => delete window.__ORVANE__);

  it("picks the recommended version when a vanilla instance switches to a loader", async () => {
    const asked = loaderVersionSide();
    const { result } = renderEditor(sampleInstance("v", "Plain", "1.21.1", "vanilla"));
    act(() => result.current.patch({ loader: { kind: "forge", version: "" } }));
    await waitFor(() => expect(result.current.edited.loader.version).toBe("52.0.1"));
    expect(asked).toEqual(["1.21.1:forge"]);
    expect(result.current.pending).toBe(false);
    expect(result.current.dirty).toBe(true);
  });

  it("picks a version after the first look-up was overtaken by a switch of loader", async () => {
    const release: Record<string, () => void> = {};
    const asked = loaderVersionSide((pair) => new Promise((resolve) => (release[pair] = resolve)));
    const { result } = renderEditor(sampleInstance("f", "Modded", "1.21.1", "fabric", "0.16.9"));
    await waitFor(() => expect(asked).toEqual(["1.21.1:fabric"]));
    act(() => result.current.patch({ loader: { kind: "forge", version: "" } }));
    await waitFor(() => expect(asked).toEqual(["1.21.1:fabric", "1.21.1:forge"]));
    await act(async () => {
      release["1.21.1:fabric"]!();
      release["1.21.1:forge"]!();
    });
    await waitFor(() => expect(result.current.edited.loader.version).toBe("52.0.1"));
    expect(result.current.pending).toBe(false);
  });

  it("leaves an untouched record as it is when its versions arrive", async () => {
    loaderVersionSide();
    const record = sampleInstance("f", "Modded", "1.21.1", "fabric", "0.15.0");
    const { result } = renderEditor(record);
    await waitFor(() => expect(result.current.loaded).toBeDefined());
    expect(result.current.edited).toBe(record);
    expect(result.current.dirty).toBe(false);
  });
});
