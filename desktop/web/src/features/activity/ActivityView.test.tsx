import { act, cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { announcePhase, renderLauncher, sampleBridge } from "../../testing/launcherWindow";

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

  it("follows an instance's game from playing to closed while it is open", async () => {
    sampleBridge();
    renderLauncher("/");
    await screen.findByRole("button", { name: "Stop Modern PvP" });
    await userEvent.click(screen.getByRole("link", { name: "Downloads and activity" }));
    const instances = await screen.findByRole("list", { name: "Instances" });
    const row = within(instances).getByRole("link", { name: "Modern PvP" }).closest("li")!;
    expect(row.querySelector(".activity-state")).toHaveTextContent("Playing");

    announcePhase("0b8f6f0e-1", "exited", 2);
    await waitFor(() =>
      expect(row.querySelector(".activity-state")).toHaveTextContent("Game closed"),
    );
    expect(screen.queryByText("Playing")).toBeNull();
  });
});
