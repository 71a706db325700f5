import { act, cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ContentFile } from "../bridge/records";
import { freshProgress, type PackProgress } from "../lib/packInstalls";
import { sampleContentFile } from "../preview/builders";
import { INSTANCES } from "../preview/launcherSamples";
import {
  announcePhase,
  renderLauncher,
  sampleBridge,
  type BridgeCall,
} from "../testing/launcherWindow";
import { doubleClick } from "../testing/presses";
import { installRepeatPressSelectionRule } from "./documentListeners";

// A double click is one action. When the first press turns the control into its opposite, opens
// a popup that the next press closes, or brings up a dialog whose backdrop lies under the
// pointer, the second press lands there and must not undo the first; a press a moment later
// still acts.

const running = INSTANCES[0]!;
const skyblock = INSTANCES[2]!;

// A paused pack install as the native side lists it at start; resumed, it runs until paused.
const pending = (id: string) => ({
  id,
  update: null,
  title: "Valley Life",
  source: { modrinth: `${id}-v` },
  version: "2.0",
  icon: null,
  checkpoint: { bytes: 10, total: 100 },
  last_requested_ms: 1,
});

let packChannel = 0;
let endPack: (answer: unknown) => void = () => undefined;
const packIndex = { next: 0 };
function sendPackProgress(progress: Partial<PackProgress>) {
  act(() =>
    window.__ORVANE__!.receive({
      channel: packChannel,
      index: packIndex.next++,
      message: { ...freshProgress(), ...progress },
    }),
  );
}

const packInstall = {
  pending_pack_installs: () => [pending("fresh-1")],
  install_pack: (args: Record<string, unknown>) => {
    packChannel = (args.progress as { channel: number }).channel;
    packIndex.next = 0;
    return new Promise((resolve) => (endPack = resolve));
  },
  pause_pack_install: () => {
    endPack({ paused: freshProgress() });
    return true;
  },
};

// One mod, switched on or off by each change.
let exampleEnabled = true;
const exampleListing = (): { files: ContentFile[]; details: [] } => ({
  files: [
    sampleContentFile(exampleEnabled ? "example.jar" : "example.jar.disabled", {
      enabled: exampleEnabled,
    }),
  ],
  details: [],
});

const button = (name: string | RegExp) => screen.findByRole("button", { name });
const enabledButton = async (name: string | RegExp) => {
  const found = await button(name);
  await waitFor(() => expect(found).toBeEnabled());
  return found;
};

type Calls = (name: string) => BridgeCall[];

interface Case {
  route: string;
  answers: Record<string, (args: Record<string, unknown>) => unknown>;
  /** What the player presses first, once the page shows it. */
  first: () => Promise<Element>;
  /** What lies under the pointer once the first press has taken effect. */
  then: (calls: Calls) => Promise<Element>;
  /** The calls that the second press must not make, counted so far. */
  made: (calls: Calls) => number;
}

/** A press that brings up the dialog named `dialog` over the page, with its backdrop under the
 * pointer. */
function opensDialog({
  dialog,
  backdrop,
  ...press
}: Pick<Case, "route" | "answers" | "first"> & { dialog: string; backdrop: string }): Case {
  return {
    ...press,
    then: async () => {
      await screen.findByRole("dialog", { name: dialog });
      return document.querySelector(backdrop)!;
    },
    made: () => (screen.queryByRole("dialog", { name: dialog }) ? 0 : 1),
  };
}

const CASES: Record<string, Case> = {
  "Stop, which the game's end turns into Play": {
    route: `/instances/${running.id}`,
    answers: { stop: () => null },
    first: () => enabledButton(`Stop ${running.name}`),
    then: async (calls) => {
      await waitFor(() => expect(calls("stop")).toHaveLength(1));
      announcePhase(running.id, "exited", 1_000);
      return enabledButton(`Play ${running.name}`);
    },
    made: (calls) => calls("prepare").length,
  },
  "Resume installation, which turns into Pause installation": {
    route: "/instances/fresh-1",
    answers: packInstall,
    first: () => enabledButton("Resume installation"),
    then: async () => {
      await button("Pause installation");
      sendPackProgress({ phase: "files", total: 4, bytes: 5, total_bytes: 10 });
      return enabledButton("Pause installation");
    },
    made: (calls) => calls("pause_pack_install").length,
  },
  "Pause installation, which turns into Resume installation": {
    route: "/instances/fresh-1",
    answers: packInstall,
    first: async () => {
      await userEvent.click(await enabledButton("Resume installation"));
      sendPackProgress({ phase: "files", total: 4, bytes: 5, total_bytes: 10 });
      return enabledButton("Pause installation");
    },
    then: () => enabledButton("Resume installation"),
    made: (calls) => calls("install_pack").length - 1,
  },
  "a content switch, whose change is done at once": {
    route: `/instances/${skyblock.id}?tab=mods`,
    answers: {
      content_listing: exampleListing,
      change_content: (args) => {
        exampleEnabled = args.action === "enable";
        return null;
      },
    },
    first: () => screen.findByRole("switch", { name: "Enable example.jar" }),
    then: async (calls) => {
      await waitFor(() => expect(calls("change_content").length).toBeGreaterThan(0));
      const toggle = screen.getByRole("switch", { name: "Enable example.jar" });
      await waitFor(() => expect(toggle).not.toBeChecked());
      return toggle;
    },
    made: (calls) => calls("change_content").length - 1,
  },
  "Install on a catalogue row, which opens the install dialog over it": opensDialog({
    route: `/instances/${skyblock.id}/discover?type=mod`,
    answers: {
      indexed_project_matches: () => ({}),
      check_project_membership: () => false,
      content_versions: () => [],
    },
    first: async () => {
      const row = (await screen.findByText("Swift Render")).closest(".discovery-project");
      return within(row as HTMLElement).findByRole("button", { name: /Install/ });
    },
    dialog: "Install mod",
    backdrop: ".dialog-backdrop",
  }),
  "the rail's settings button, which opens the settings over it": opensDialog({
    route: "/",
    answers: {},
    first: () => button("Launcher settings"),
    dialog: "Settings",
    backdrop: ".settings-backdrop",
  }),
  "the notification center's button, which opens its popup": {
    route: "/",
    answers: {},
    first: () => button(/^Notification center/),
    then: async () => {
      await screen.findByRole("list", { name: "Notifications" });
      return screen.getByRole("button", { name: /^Notification center/ });
    },
    made: () => (screen.queryByRole("list", { name: "Notifications" }) ? 0 : 1),
  },
  "the toolbar's account button, which opens its menu": {
    route: "/",
    answers: {},
    first: async () => (await screen.findAllByRole("button", { name: /^Account menu/ }))[0]!,
    then: async () => {
      await screen.findByRole("menu");
      return screen.getAllByRole("button", { name: /^Account menu/ })[0]!;
    },
    made: () => (screen.queryByRole("menu") ? 0 : 1),
  },
};

describe("the second press of a double click", () => {
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it.each(Object.entries(CASES))(
    "does not undo the first: %s",
    async (_, { route, answers, first, then, made }) => {
      const calls = sampleBridge(answers);
      renderLauncher(route);
      await doubleClick(await first(), () => then(calls));
      // Whatever the second press does, it has done by the next frame: a menu acts on it there.
      await act(() => new Promise((done) => requestAnimationFrame(done)));
      expect(made(calls)).toBe(0);

      // A press a moment later is meant: it acts.
      await userEvent.click(await then(calls));
      await waitFor(() => expect(made(calls)).toBe(1));
    },
  );
});

describe("the text that a double click selects", () => {
  let removeRule: () => void = () => undefined;
  let prevented: boolean[] = [];
  const record = (event: MouseEvent) => prevented.push(event.defaultPrevented);
  beforeEach(() => {
    removeRule = installRepeatPressSelectionRule();
    prevented = [];
    window.addEventListener("mousedown", record);
  });
  afterEach(() => {
    window.removeEventListener("mousedown", record);
    removeRule();
    cleanup();
    delete window.__ORVANE__;
  });

  it("is nothing on the dialog that the first press opened, and the usual word inside it", async () => {
    const { route, answers, first } =
      CASES["Install on a catalogue row, which opens the install dialog over it"]!;
    sampleBridge(answers);
    renderLauncher(route);
    const heading = async () =>
      within(await screen.findByRole("dialog", { name: "Install mod" })).getByRole("heading", {
        name: "Install mod",
      });
    await doubleClick(await first(), heading);
    // The first press on the row selects as usual; the second, on the dialog, selects nothing.
    expect(prevented).toEqual([false, true]);

    // A double click that starts on the dialog selects the word under the pointer.
    prevented = [];
    await userEvent.dblClick(await heading());
    expect(prevented).toEqual([false, false]);
  });
});
