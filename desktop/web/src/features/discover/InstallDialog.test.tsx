import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { INSTANCES } from "../../preview/launcherSamples";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

const pvp = INSTANCES[0]!;

afterEach(() => {
  cleanup();
  delete window.__ORVANE__;
});

describe("the install dialog", () => {
  it("asks for the dependencies' icons only once their list is opened", async () => {
    const calls = sampleBridge({
      indexed_project_matches: () => ({}),
      check_project_membership: () => false,
      content_versions: () => [
        {
          id: "swift-1",
          name: "Swift Render 1.0",
          version_number: "1.0",
          version_type: "release",
          game_versions: [pvp.game_version],
          loaders: [pvp.loader.kind],
          dependencies: [{ dependency_type: "required", project_id: "fabric-api" }],
          files: [],
        },
      ],
      content_install_plan: () => [
        { project_id: "fabric-api", id: "fabric-api-1", name: "Fabric API 0.110" },
      ],
      provider_project_icon: () => null,
    });
    renderLauncher(`/instances/${pvp.id}/discover`);
    const row = (await screen.findByText("Swift Render")).closest("article, li")!;
    fireEvent.click(await within(row as HTMLElement).findByRole("button", { name: /Install/ }));
    const list = await screen.findByRole("button", { name: "Required dependency (1)" });
    expect(screen.queryByText("Fabric API 0.110")).toBeNull();
    expect(calls("provider_project_icon")).toEqual([]);

    fireEvent.click(list);
    expect(await screen.findByText("Fabric API 0.110")).toBeInTheDocument();
    await waitFor(() =>
      expect(calls("provider_project_icon").map((call) => call.args.project)).toEqual([
        "fabric-api",
      ]),
    );
  });
});
