import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { INSTANCES } from "../preview/launcherSamples";
import { holdClosingFades } from "../testing/fades";
import {
  catalogueVersion,
  renderLauncher,
  sampleBridge,
  tileButton,
} from "../testing/launcherWindow";

// A dialog whose action has succeeded closes, and fades out where the pointer still is: the
// second press of a double click lands on it. It acts once all the same.

const survival = INSTANCES[1]!;
const skyblock = INSTANCES[2]!;
const pack = INSTANCES[3]!;

async function openCreate() {
  await userEvent.click(await screen.findByRole("button", { name: "Create an instance" }));
  const dialog = await screen.findByRole("dialog", { name: "Create an instance" });
  await userEvent.type(within(dialog).getByRole("textbox", { name: "Instance name" }), "Hub");
  return dialog;
}

interface Case {
  route: string;
  /** Brings up the dialog as the player would; resolves to it. */
  open: () => Promise<HTMLElement>;
  action: string;
  command: string;
  answer: (args: Record<string, unknown>) => unknown;
  /** The second press, by pointer or by key. */
  again?: (button: HTMLElement) => Promise<void>;
}

const CASES: Record<string, Case> = {
  "Create instance": {
    route: "/",
    open: openCreate,
    action: "Create instance",
    command: "create_instance",
    answer: () => ({ ...survival, id: "new-1", name: "Hub" }),
  },
  "Create instance, pressed again with Enter": {
    route: "/",
    open: openCreate,
    action: "Create instance",
    command: "create_instance",
    answer: () => ({ ...survival, id: "new-1", name: "Hub" }),
    again: async (button) => {
      const form = button.closest("form")!;
      within(form).getByRole("textbox", { name: "Instance name" }).focus();
      await userEvent.keyboard("{Enter}");
    },
  },
  "Unlink modpack": {
    route: `/instances/${pack.id}`,
    open: async () => {
      await userEvent.click(
        await screen.findByRole("button", { name: `Unlink ${pack.pack!.name}` }),
      );
      return screen.findByRole("dialog", { name: "Unlink this modpack?" });
    },
    action: "Unlink modpack",
    command: "unlink_modpack",
    answer: () => ({ ...pack, pack: null }),
  },
  "Delete instance": {
    route: "/",
    open: async () => {
      await screen.findAllByRole("button", { name: /^Reorder / });
      fireEvent.contextMenu(tileButton(survival.name), { clientX: 40, clientY: 60 });
      const menu = await screen.findByRole("menu");
      await userEvent.click(within(menu).getByRole("menuitem", { name: "Delete" }));
      return screen.findByRole("dialog", { name: `Delete “${survival.name}”?` });
    },
    action: "Delete instance",
    command: "delete_instance",
    answer: () => null,
  },
  "Install mod": {
    route: `/instances/${skyblock.id}/discover?type=mod`,
    open: async () => {
      const row = (await screen.findByText("Swift Render")).closest(".discovery-project");
      // The row offers Install once its installed-content check has answered.
      await userEvent.click(
        await within(row as HTMLElement).findByRole("button", { name: /Install/ }),
      );
      const dialog = await screen.findByRole("dialog", { name: "Install mod" });
      await waitFor(() =>
        expect(within(dialog).getByRole("button", { name: "Install mod" })).toBeEnabled(),
      );
      return dialog;
    },
    action: "Install mod",
    command: "install_content",
    answer: () => 1,
  },
};

describe("a dialog whose action succeeded", () => {
  let releaseFades = () => {};
  beforeEach(() => {
    localStorage.clear();
  });
  afterEach(() => {
    releaseFades();
    cleanup();
    delete window.__ORVANE__;
  });

  it.each(Object.entries(CASES))(
    "acts once when pressed again while it fades out: %s",
    async (_, { route, open, action, command, answer, again }) => {
      const calls = sampleBridge({
        [command]: answer,
        indexed_project_matches: () => ({}),
        check_project_membership: () => false,
        content_versions: () => [catalogueVersion("preview-sodium")],
      });
      renderLauncher(route);
      const dialog = await open();
      releaseFades = holdClosingFades();
      const button = within(dialog).getByRole("button", { name: action });
      await userEvent.click(button);
      await waitFor(() => expect(dialog).toHaveAttribute("data-ending-style"));
      await (again ? again(button) : userEvent.click(button));
      releaseFades();
      await waitFor(() => expect(dialog).not.toBeInTheDocument());
      expect(calls(command)).toHaveLength(1);
    },
  );
});
