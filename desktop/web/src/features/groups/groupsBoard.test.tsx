import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installPreviewBridge } from "../../preview/fakeBridge";
import { GROUPS_KEY } from "../../store/launcher";
import { renderLauncher } from "../../testing/launcherWindow";
import { fakeBoardLayout } from "../../testing/boardLayout";
import { holdClosingFades } from "../../testing/fades";

// The design preview's instances: 1 Modern PvP and 2 Survival (1.21.4), 3 Skyblock Classic
// (1.8.9), 4 Create: Above the Clouds (1.20.1).
const id = (n: number) => `0b8f6f0e-${n}`;

/** Opens the launcher on the home view, as it starts after a restart. The drag machinery then
 * runs on the test's clock: each step takes its frames and timers, however slow the machine. */
async function startLauncher(route = "/") {
  vi.useRealTimers();
  renderLauncher(route);
  await screen.findAllByRole("button", { name: /^Reorder / });
  // The dragging's script comes after the board's first frame.
  await waitFor(() => expect(document.querySelector("[data-drag-ready]")).not.toBeNull());
  vi.useFakeTimers();
}

async function restart(route = "/") {
  cleanup();
  await startLauncher(route);
}

const headings = () =>
  screen
    .getAllByRole("button", { name: /^Reorder / })
    .map((handle) => handle.getAttribute("aria-label")!.replace("Reorder ", ""));
const stored = () =>
  (
    JSON.parse(localStorage.getItem(GROUPS_KEY) ?? "[]") as { id: string; instances: string[] }[]
  ).map((group) => `${group.id}:${group.instances.join(",")}`);

const tilesOf = (group: string) =>
  Array.from(
    screen
      .getByRole("button", { name: `Reorder ${group}` })
      .closest(".sortable-group")!
      .querySelectorAll<HTMLElement>(".sortable-instance"),
  );
const NAMES = ["Modern PvP", "Survival", "Skyblock Classic", "Create: Above the Clouds"];
const nameOf = (tile: HTMLElement) => NAMES.find((name) => tile.textContent?.includes(name));
const tileNames = (group: string) => tilesOf(group).map(nameOf);
const tileOf = (group: string, name: string) =>
  tilesOf(group).find((tile) => nameOf(tile) === name)!;

const settle = () => act(() => vi.advanceTimersByTimeAsync(30));
async function press(target: Element | Document, code: string) {
  fireEvent.keyDown(target, { key: code === "Space" ? " " : code, code });
  await settle();
}
async function pointer(
  kind: "pointerDown" | "pointerMove" | "pointerUp",
  target: Element | Document,
  x: number,
  y: number,
) {
  fireEvent[kind](target, {
    clientX: x,
    clientY: y,
    button: 0,
    buttons: 1,
    isPrimary: true,
    pointerId: 1,
    pointerType: "mouse",
  });
  await settle();
}

describe("instance groups on the home view", () => {
  let restoreLayout: () => void;
  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem(
      GROUPS_KEY,
      JSON.stringify([
        { id: "g1", name: "PvP", instances: [id(2), id(3), id(1)] },
        { id: "g2", name: "Modded", instances: [id(4)] },
      ]),
    );
    installPreviewBridge("full");
    restoreLayout = fakeBoardLayout();
  });
  afterEach(() => {
    vi.useRealTimers();
    cleanup();
    restoreLayout();
    delete window.__ORVANE__;
  });

  it("reorders groups by keyboard, and the order survives a restart", async () => {
    await startLauncher();
    expect(headings()).toEqual(["PvP", "Modded", "Ungrouped"]);
    const handle = screen.getByRole("button", { name: "Reorder Modded" });
    handle.focus();
    await press(handle, "Space");
    await press(document, "ArrowUp");
    await press(document, "Space");
    expect(stored()).toEqual(["g2:" + id(4), `g1:${id(2)},${id(3)},${id(1)}`, "ungrouped:"]);
    await restart();
    expect(headings()).toEqual(["Modded", "PvP", "Ungrouped"]);
  });

  it("swaps a heading dragged by pointer only once it passes the next heading's centre", async () => {
    await startLauncher();
    // Rows are 300 px apart: PvP's heading spans 0-280, Modded's 300-580 (centre 440).
    const handle = screen.getByRole("button", { name: "Reorder PvP" });
    await pointer("pointerDown", handle, 910, 20);
    await pointer("pointerMove", document, 910, 40);
    await pointer("pointerMove", document, 910, 400);
    expect(document.querySelector("[data-dnd-dragging]")).not.toBeNull();
    await pointer("pointerUp", document, 910, 400);
    expect(stored()[0]).toMatch(/^g1:/);

    await pointer("pointerDown", handle, 910, 20);
    await pointer("pointerMove", document, 910, 40);
    await pointer("pointerMove", document, 910, 460);
    await pointer("pointerUp", document, 910, 460);
    expect(stored().map((group) => group.split(":")[0])).toEqual(["g2", "g1", "ungrouped"]);
    await restart();
    expect(headings()).toEqual(["Modded", "PvP", "Ungrouped"]);
  });

  it("moves a tile by pointer into another group, the board's first press starting the drag", async () => {
    await startLauncher();
    // No pointer came over the board before this press.
    const modern = within(tileOf("PvP", "Modern PvP")).getAllByRole("button")[0]!;
    await pointer("pointerDown", modern, 490, 160);
    await pointer("pointerMove", document, 490, 180);
    await pointer("pointerMove", document, 60, 460);
    expect(document.querySelector("[data-dnd-dragging]")).not.toBeNull();
    await pointer("pointerUp", document, 60, 460);
    expect(stored()).toEqual([`g1:${id(2)},${id(3)}`, `g2:${id(1)},${id(4)}`, "ungrouped:"]);
  });

  it("drops a tile under a search just before the same tile of the full group", async () => {
    // "1.21.4" shows Modern PvP and then Survival of PvP; Skyblock Classic stays hidden.
    await startLauncher("/?q=1.21.4");
    expect(tileNames("PvP")).toEqual(["Modern PvP", "Survival"]);
    const survival = within(tileOf("PvP", "Survival")).getAllByRole("button")[0]!;
    survival.focus();
    await press(survival, "Space");
    await press(document, "ArrowLeft");
    await press(document, "Space");
    // Before Modern PvP in the full group, so after the hidden Skyblock Classic.
    expect(stored()[0]).toBe(`g1:${id(3)},${id(2)},${id(1)}`);
    await restart();
    expect(tileNames("PvP")).toEqual(["Skyblock Classic", "Survival", "Modern PvP"]);
  });

  it.each([
    ["Rename group…", "dialog", "Rename group"],
    ["Delete group…", "alertdialog", "Delete “PvP”?"],
  ] as const)(
    "keeps a new group started while the dialog of %s closes",
    async (action, role, title) => {
      await startLauncher();
      vi.useRealTimers();
      await userEvent.click(screen.getByRole("button", { name: "Actions for group PvP" }));
      await userEvent.click(await screen.findByRole("menuitem", { name: action }));
      const dialog = await screen.findByRole(role, { name: title });
      const releaseFades = holdClosingFades();
      fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
      await waitFor(() => expect(dialog).toHaveAttribute("data-ending-style"));
      fireEvent.click(screen.getByRole("button", { name: "New group", hidden: true }));
      const newGroup = () => document.querySelector(".new-group-row");
      await waitFor(() => expect(newGroup()).not.toBeNull());
      releaseFades();
      await waitFor(() => expect(dialog).not.toBeInTheDocument());
      expect(newGroup()).not.toBeNull();
    },
  );
});
