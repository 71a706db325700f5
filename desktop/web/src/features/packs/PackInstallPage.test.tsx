import { act, cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { freshProgress, type PackProgress } from "../../lib/packInstalls";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

// The sample library holds the linked instance "Create: Above the Clouds" (0b8f6f0e-4).
const LINKED = "0b8f6f0e-4";

const pending = (id: string, title: string, update: object | null) => ({
  id,
  update,
  title,
  source: { modrinth: `${id}-v` },
  version: "2.0",
  icon: null,
  checkpoint: { bytes: 10, total: 100 },
  last_requested_ms: 1,
});

async function removeFromMenu(label: string) {
  await userEvent.click(await screen.findByRole("button", { name: "More instance actions" }));
  await userEvent.click(await screen.findByRole("menuitem", { name: label }));
}

describe("the page of an unfinished modpack install", () => {
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it("cancels a paused version change and shows the instance again", async () => {
    const calls = sampleBridge({
      pending_pack_installs: () => [pending(LINKED, "Create: Above the Clouds", {})],
      dismiss_pack_install: () => null,
    });
    renderLauncher(`/instances/${LINKED}`);
    expect(await screen.findByRole("button", { name: "Resume installation" })).toBeEnabled();
    await removeFromMenu("Cancel version change");
    expect(await screen.findByRole("navigation", { name: "Instance sections" })).toBeVisible();
    expect(calls("dismiss_pack_install").map((call) => call.args)).toEqual([{ id: LINKED }]);
    expect(window.location.hash).toContain(`/instances/${LINKED}`);
  });

  it("removes a new pack's install and goes home", async () => {
    sampleBridge({
      pending_pack_installs: () => [pending("fresh-1", "Valley Life", null)],
      dismiss_pack_install: () => null,
    });
    renderLauncher("/instances/fresh-1");
    await screen.findByRole("button", { name: "Resume installation" });
    await removeFromMenu("Remove");
    await waitFor(() => expect(window.location.hash).toMatch(/#\/?$/));
  });

  it("offers a pause once a step is known, and none while saving", async () => {
    let channel = 0;
    sampleBridge({
      pending_pack_installs: () => [pending("fresh-2", "Valley Life", null)],
      install_pack: (args) => {
        channel = (args.progress as { channel: number }).channel;
        return new Promise(() => undefined);
      },
    });
    renderLauncher("/instances/fresh-2");
    await userEvent.click(await screen.findByRole("button", { name: "Resume installation" }));
    const pause = await screen.findByRole("button", { name: "Pause installation" });
    expect(pause).toBeDisabled();
    let index = 0;
    const send = (progress: Partial<PackProgress>) =>
      act(() =>
        window.__ORVANE__!.receive({
          channel,
          index: index++,
          message: { ...freshProgress(), ...progress },
        }),
      );
    send({ phase: "files", total: 4, bytes: 5, total_bytes: 10 });
    expect(screen.getByRole("button", { name: "Pause installation" })).toBeEnabled();
    send({ phase: "saving", total: 4 });
    const heading = screen.getByRole("heading", { name: "Valley Life", level: 1 });
    expect(
      within(heading.closest("header")!).queryByRole("button", { name: "Pause installation" }),
    ).toBe(null);
  });
});
