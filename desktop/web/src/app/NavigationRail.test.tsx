import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { renderLauncher, sampleBridge } from "../testing/launcherWindow";

// The window fetches the dialog's script when it first opens; have it compiled before the cases.
beforeAll(() => import("../features/settings/LauncherSettingsDialog"));

afterEach(() => {
  cleanup();
  delete window.__ORVANE__;
});

// While the settings are open the rest of the window is hidden from assistive technology.
const settingsButton = () =>
  screen.getByRole("button", { name: "Launcher settings", hidden: true });

describe("the rail's settings button", () => {
  it.each([
    ["from the rail", "/", () => fireEvent.click(settingsButton())],
    ["by the settings route", "/settings", () => undefined],
    ["by the account route, which leads there", "/account", () => undefined],
  ])("shows itself open while the settings are, opened %s", async (_case, route, open) => {
    sampleBridge();
    renderLauncher(route);
    await screen.findByRole("button", { name: "Launcher settings", hidden: true });
    open();
    const close = await screen.findByRole("button", { name: "Close settings" });
    await waitFor(() => expect(settingsButton()).toHaveClass("active"));
    expect(settingsButton()).toHaveAttribute("aria-expanded", "true");

    fireEvent.click(close);
    await waitFor(() => expect(settingsButton()).not.toHaveClass("active"));
    expect(settingsButton()).toHaveAttribute("aria-expanded", "false");
  });
});
