import { act, cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

afterEach(() => {
  cleanup();
  localStorage.clear();
  delete window.__ORVANE__;
});

describe("the home view at start-up", () => {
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

describe("a Quick Play world's Play", () => {
  // A disabled control lets go of the focus in the window, which then falls to the page: the
  // button that the keyboard pressed stays focusable while its game starts and runs.
  it("keeps the focus that pressed it while its game starts, and takes no press meanwhile", async () => {
    const calls = sampleBridge({ prepare: () => new Promise(() => {}) });
    renderLauncher("/");
    const card = (await screen.findByRole("button", { name: "Open New World" })).closest(
      ".quick-play-card",
    ) as HTMLElement;
    const play = within(card).getByRole("button", { name: /^Play / });
    await waitFor(() => expect(play).not.toHaveAttribute("aria-disabled"));
    play.focus();
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(calls("prepare")).toHaveLength(1));
    await waitFor(() => expect(play).toHaveAttribute("aria-disabled", "true"));
    expect(play).not.toBeDisabled();
    expect(document.activeElement).toBe(play);
    await userEvent.keyboard("{Enter}");
    await userEvent.click(play);
    expect(calls("prepare")).toHaveLength(1);
  });
});
