import { act, cleanup, screen, waitFor } from "@testing-library/react";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

describe("the activity page", () => {
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it("shows its placeholder until the instances are known, then what it found", async () => {
    let answer: () => void = () => {};
    const held = new Promise<void>((resolve) => (answer = resolve));
    sampleBridge({
      pending_pack_installs: () => [],
      instances: async () => {
        await held;
        return [];
      },
    });
    renderLauncher("/activity");
    await screen.findByRole("heading", { name: "Downloads & activity" });
    const fade = document.querySelector(".activity-page .loading-crossfade")!;
    expect(fade).toHaveAttribute("aria-busy", "true");
    expect(fade.querySelector(".loading-crossfade-placeholder")).toHaveAttribute(
      "data-visible",
      "true",
    );
    expect(screen.queryByText("No downloads or activity")).toBeNull();

    await act(async () => answer());
    expect(await screen.findByText("No downloads or activity")).toBeVisible();
    await waitFor(() => expect(fade).toHaveAttribute("aria-busy", "false"));
    expect(fade.querySelector(".loading-crossfade-placeholder")).toHaveAttribute(
      "data-visible",
      "false",
    );
  });
});
