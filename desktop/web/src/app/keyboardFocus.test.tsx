import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { INSTANCES } from "../preview/launcherSamples";
import { renderLauncher, sampleBridge } from "../testing/launcherWindow";
import { useKeyboardNavigationMarker } from "./documentListeners";

// Focus that moves because of a key shows where it went (keyboard mode), and lands on a control
// that is still there.

function Marker() {
  useKeyboardNavigationMarker();
  return null;
}

const keyboardMode = () => document.documentElement.getAttribute("data-keyboard-navigation");

async function startLauncher(overrides: Parameters<typeof sampleBridge>[0] = {}) {
  const calls = sampleBridge(overrides);
  render(<Marker />);
  renderLauncher("/");
  await screen.findAllByRole("button", { name: /^Reorder / });
  return calls;
}

/** Presses a key on `element`, as the player does once focus is there. */
async function pressOn(element: HTMLElement, key: string) {
  element.focus();
  await userEvent.keyboard(key);
}

describe("focus that a key moves", () => {
  beforeEach(() => {
    localStorage.clear();
    // The tiles' sorting measures the running animations when the list changes.
    Object.assign(document, { getAnimations: () => [] });
    Object.assign(Element.prototype, { getAnimations: () => [] });
  });
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it("shows in a dialog that Enter opened", async () => {
    await startLauncher();
    await userEvent.click(document.body);
    expect(keyboardMode()).toBe(null);
    await pressOn(screen.getAllByRole("button", { name: "Create an instance" })[0]!, "{Enter}");
    const dialog = await screen.findByRole("dialog", { name: "Create an instance" });
    await waitFor(() => expect(dialog).toContainElement(document.activeElement as HTMLElement));
    expect(keyboardMode()).toBe("true");
  });

  it("shows on a select's trigger once Escape has closed its list", async () => {
    await startLauncher();
    await userEvent.click(screen.getAllByRole("button", { name: "Create an instance" })[0]!);
    const dialog = await screen.findByRole("dialog", { name: "Create an instance" });
    const select = within(dialog).getByRole("combobox", { name: "Minecraft version" });
    await userEvent.click(select);
    await screen.findByRole("listbox");
    expect(keyboardMode()).toBe(null);
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("listbox")).toBe(null));
    await waitFor(() => expect(document.activeElement).toBe(select));
    expect(keyboardMode()).toBe("true");
    expect(dialog).toBeInTheDocument();
  });

  // The next tile, or the previous one when it was the last: never a control past the tiles.
  it.each([
    { deleted: INSTANCES[1]!.name, neighbour: INSTANCES[2]!.name },
    { deleted: INSTANCES.at(-1)!.name, neighbour: INSTANCES.at(-2)!.name },
  ])("goes on to the tile beside $deleted once its menu deleted it", async (place) => {
    const deleted = new Set<string>();
    await startLauncher({
      delete_instance: ({ id }) => void deleted.add(String(id)),
      instances: () => INSTANCES.filter((instance) => !deleted.has(instance.id)),
    });
    const tileMenu = () =>
      screen
        .queryAllByRole("button", { name: `More actions for ${place.deleted}` })
        .find((button) => button.closest(".instance-tile"));
    await pressOn(tileMenu()!, "{Enter}");
    const menu = await screen.findByRole("menu");
    await pressOn(within(menu).getByRole("menuitem", { name: "Delete" }), "{Enter}");
    const dialog = await screen.findByRole("dialog", { name: `Delete “${place.deleted}”?` });
    await pressOn(within(dialog).getByRole("button", { name: "Delete instance" }), "{Enter}");
    await waitFor(() => expect(tileMenu()).toBe(undefined));
    await waitFor(() => expect(document.activeElement).not.toBe(document.body));
    expect(document.activeElement).toHaveClass("instance-tile-open");
    expect(document.activeElement).toHaveTextContent(place.neighbour);
    expect(keyboardMode()).toBe("true");
  });
});
