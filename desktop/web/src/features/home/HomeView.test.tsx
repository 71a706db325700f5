import { act, cleanup, screen, waitFor } from "@testing-library/react";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

describe("the home view at start-up", () => {
  afterEach(() => {
    cleanup();
    localStorage.clear();
    delete window.__ORVANE__;
  });

  it("says it is loading until interrupted pack installs are restored, not that there is nothing", async () => {
    let restore: (pending: unknown[]) => void = () => undefined;
    const calls = sampleBridge({
      instances: () => [],
      recent_plays: () => [],
      pending_pack_installs: () => new Promise((resolve) => (restore = resolve)),
    });
    renderLauncher("/");
    await waitFor(() => expect(calls("instances")).toHaveLength(1));
    expect(await screen.findByText("Loading your library…")).toBeInTheDocument();
    expect(screen.queryByText("No instances yet")).not.toBeInTheDocument();
    await act(async () => restore([]));
    expect(await screen.findByText("No instances yet")).toBeInTheDocument();
  });
});
