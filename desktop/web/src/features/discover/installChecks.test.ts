import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { normaliseDiscoverSearch } from "../../lib/catalogue";
import { sampleBridge } from "../../testing/launcherWindow";
import { usePackVersions, type Release } from "./installChecks";

const version = (id: string) => ({
  id,
  project_id: "pack",
  name: `Pack ${id}`,
  version_number: id,
  version_type: "release",
  game_versions: ["1.21.4"],
  loaders: ["fabric"],
  dependencies: [],
  date_published: "2024-01-01T00:00:00Z",
  downloads: 1,
  files: [],
});

describe("a modpack's versions in the install dialog", () => {
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it("follow the release the player chose, when it changes while the dialog is open", async () => {
    sampleBridge({ modrinth_versions: () => [version("2.0"), version("1.0")] });
    const props = {
      open: true,
      pack: true,
      provider: "modrinth" as const,
      projectId: "pack",
      kind: "modpack" as const,
      search: normaliseDiscoverSearch({ type: "modpack" }),
      retry: 0,
    };
    const ids = (list: { versions: { id: string }[] } | undefined) =>
      list?.versions.map((entry) => entry.id);
    const view = renderHook(
      (release: Release | undefined) => usePackVersions({ ...props, release }),
      {
        initialProps: undefined,
      },
    );
    await waitFor(() => expect(ids(view.result.current)).toEqual(["2.0", "1.0"]));
    view.rerender({ provider: "modrinth", version: "1.0" });
    await waitFor(() => expect(ids(view.result.current)).toEqual(["1.0"]));
  });
});
