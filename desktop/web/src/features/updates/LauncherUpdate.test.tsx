import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { announcePhase, renderLauncher, sampleBridge } from "../../testing/launcherWindow";

const READY = {
  revision: 1,
  currentVersion: "0.1.0",
  version: "0.2.0",
  channel: "preview",
  phase: "ready",
  downloaded: 0,
};
const WAIT = "Close Minecraft in Modern PvP to restart and update.";

beforeAll(() => import("../settings/LauncherSettingsDialog"));

afterEach(() => {
  cleanup();
  delete window.__ORVANE__;
});

describe("restarting to update", () => {
  it.each([
    {
      place: "the toolbar's popup",
      route: "/",
      open: async () => {
        await userEvent.click(await screen.findByRole("button", { name: "Update ready" }));
        return screen.findByRole("region", { name: "Launcher update" });
      },
    },
    {
      place: "the settings' update section",
      route: "/settings",
      open: () => screen.findByRole("region", { name: "Launcher update status" }),
    },
  ])("waits in $place for the game to close, then offers the restart", async ({ route, open }) => {
    sampleBridge({ launcher_update_status: () => READY });
    renderLauncher(route);
    const place = await open();
    expect(await within(place).findByText(WAIT)).toBeVisible();
    const restart = within(place).getByRole("button", { name: /Restart to update/ });
    expect(restart).toBeDisabled();

    announcePhase("0b8f6f0e-1", "exited", 2);
    await waitFor(() => expect(restart).toBeEnabled());
    expect(within(place).queryByText(WAIT)).toBeNull();
  });
});
