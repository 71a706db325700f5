import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

/** The sample launcher on the home view, some commands answered by the test; `changes` are the
 * social changes asked for so far. */
function startHome(overrides: Parameters<typeof sampleBridge>[0] = {}) {
  const calls = sampleBridge(overrides);
  renderLauncher("/");
  return { changes: () => calls("social_change").map((call) => call.args.action) };
}

/** The nameplate, once the account is shown on it. */
async function nameplate() {
  await screen.findAllByRole("button", { name: /^Account menu for / });
  return document.querySelector<HTMLElement>(".profile-nameplate")!;
}

/** Opens the nameplate's menu and its status submenu. */
async function openStatus() {
  const nameplate = document.querySelector<HTMLElement>(".profile-nameplate")!;
  fireEvent.click(nameplate);
  const trigger = await screen.findByRole("menuitem", { name: /Online|Status unavailable/ });
  fireEvent.click(trigger);
  return screen.findByRole("menu", { name: "Status" });
}

afterEach(() => {
  cleanup();
  delete window.__ORVANE__;
});

describe("nameplate", () => {
  it("describes the player's status once signed in and sets another one", async () => {
    const { changes } = startHome();
    const plate = await nameplate();
    // The status is described once the launcher has read it.
    await waitFor(() => expect(plate).toHaveAttribute("aria-description", "Online"));
    expect(plate).toHaveAttribute("aria-label", "Account menu for Wayfarer");

    const status = await openStatus();
    fireEvent.click(within(status).getByRole("menuitemradio", { name: "Online" }));
    await waitFor(() => expect(screen.queryByRole("menu", { name: "Status" })).toBeNull());
    expect(changes()).toEqual([]);

    fireEvent.click(await openStatus().then((menu) => within(menu).getByText("Busy")));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(changes()).toEqual([{ type: "set_availability", status: "busy" }]);
  });

  it("tells the player when their status could not be changed", async () => {
    startHome({ social_change: () => Promise.reject("Too many requests. Try again later.") });
    await nameplate();
    fireEvent.click(within(await openStatus()).getByText("Invisible"));
    expect(await screen.findByText("Couldn’t change your status")).toBeInTheDocument();
    expect(screen.getByText("Too many requests. Try again later.")).toBeInTheDocument();
  });

  it("offers no status choice against a service that does not report one", async () => {
    const { changes } = startHome({
      social_snapshot: () => ({
        privacy: { visible: true, requests: true },
        friends: [],
        incoming: [],
        outgoing: [],
        blocked: [],
        online: 0,
      }),
    });
    await nameplate();
    const status = await openStatus();
    for (const option of within(status).getAllByRole("menuitemradio"))
      expect(option).toHaveAttribute("aria-disabled", "true");
    expect(
      screen.getByText("Status changes need the updated Friends service."),
    ).toBeInTheDocument();
    expect(changes()).toEqual([]);
  });
});
