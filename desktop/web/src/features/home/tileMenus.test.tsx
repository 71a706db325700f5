import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installPreviewBridge } from "../../preview/fakeBridge";
import { INSTANCES } from "../../preview/launcherSamples";
import {
  announcePhase,
  renderLauncher,
  sampleBridge,
  tileButton,
} from "../../testing/launcherWindow";

// The tiles share one right-click menu, one more-actions menu and one delete dialog: each must
// act on the tile it was opened from.
async function startLauncher() {
  renderLauncher("/");
  await screen.findAllByRole("button", { name: /^Reorder / });
}

describe("the instance menus of the home tiles", () => {
  beforeEach(() => {
    localStorage.clear();
    installPreviewBridge("full");
  });
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it("opens the right-click menu of the tile clicked, and deletes that instance", async () => {
    await startLauncher();
    fireEvent.contextMenu(tileButton("Skyblock Classic"), { clientX: 40, clientY: 60 });
    const menu = await screen.findByRole("menu");
    expect(within(menu).getByRole("menuitem", { name: "Manage Instance" })).toBeVisible();
    await userEvent.click(within(menu).getByRole("menuitem", { name: "Delete" }));
    const dialog = await screen.findByRole("dialog");
    expect(dialog.textContent).toContain("Skyblock Classic");
    expect(dialog.textContent).not.toContain("Modern PvP");
  });

  it("locks the delete dialog while the instance it names starts running", async () => {
    await startLauncher();
    fireEvent.contextMenu(tileButton("Survival"), { clientX: 40, clientY: 60 });
    const menu = await screen.findByRole("menu");
    await userEvent.click(within(menu).getByRole("menuitem", { name: "Delete" }));
    const dialog = await screen.findByRole("dialog");
    const remove = within(dialog).getByRole("button", { name: "Delete instance" });
    expect(remove).toBeEnabled();
    announcePhase("0b8f6f0e-2", "running", 99);
    await waitFor(() => expect(remove).toBeDisabled());
  });

  it("opens the more-actions menu of its own tile and manages that instance", async () => {
    await startLauncher();
    const tile = tileButton("Survival").closest<HTMLElement>(".instance-tile")!;
    await userEvent.click(within(tile).getByRole("button", { name: "More actions for Survival" }));
    const menu = await screen.findByRole("menu");
    await userEvent.click(within(menu).getByRole("menuitem", { name: "Manage Instance" }));
    expect(await screen.findByRole("heading", { name: "Survival" })).toBeVisible();
  });

  it("shows an interrupted modpack install as a tile whose menu waits for its instance", async () => {
    await startLauncher();
    const open = await waitFor(() => tileButton("Valley Life"));
    expect(open.textContent).toContain("44% installedInstallation paused");
    fireEvent.contextMenu(open, { clientX: 40, clientY: 60 });
    const menu = await screen.findByRole("menu");
    const enabled = within(menu)
      .getAllByRole("menuitem")
      .filter((item) => item.getAttribute("aria-disabled") !== "true")
      .map((item) => item.textContent?.trim());
    expect(enabled).toEqual(["Manage Instance", "Move to group"]);
  });

  it("hands focus to Create an instance once the last instance is deleted by keyboard", async () => {
    delete window.__ORVANE__;
    let instances = [INSTANCES[1]!];
    sampleBridge({
      instances: () => instances,
      pending_pack_installs: () => [],
      delete_instance: () => {
        instances = [];
        return null;
      },
    });
    await startLauncher();
    const tile = tileButton("Survival").closest<HTMLElement>(".instance-tile")!;
    within(tile).getByRole("button", { name: "More actions for Survival" }).focus();
    await userEvent.keyboard("{Enter}");
    await screen.findByRole("menu");
    await userEvent.keyboard("{End}{Enter}");
    const dialog = await screen.findByRole("dialog");
    await waitFor(() =>
      expect(within(dialog).getByRole("button", { name: "Cancel" })).toHaveFocus(),
    );
    await userEvent.keyboard("{Tab}{Enter}");
    const empty = await screen.findByText("No instances yet");
    const create = within(empty.closest<HTMLElement>("[role=status]")!).getByRole("button", {
      name: "Create an instance",
    });
    await waitFor(() => expect(create).toHaveFocus());
  });
});
