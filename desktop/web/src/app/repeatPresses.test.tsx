import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ContentFile } from "../bridge/records";
import { freshProgress, type PackProgress } from "../lib/packInstalls";
import { sampleContentFile } from "../preview/builders";
import { INSTANCES } from "../preview/launcherSamples";
import {
  announcePhase,
  catalogueVersion,
  renderLauncher,
  sampleBridge,
  tileButton,
  type BridgeCall,
} from "../testing/launcherWindow";
import { holdClosingFades } from "../testing/fades";
import { multiClick, press, withRepeatPressRule } from "../testing/presses";
import { installRepeatPressRule } from "./documentListeners";

// A double or triple click is one action, on every kind of control. When the first press turns
// the control into its opposite, opens a popup that the next press closes, removes its row so
// that the next row's button slides under the pointer, or brings up a dialog whose backdrop
// lies there, the later presses land there and must neither act nor move focus; a press a
// moment later still acts.

const running = INSTANCES[0]!;
const survival = INSTANCES[1]!;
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
const exampleContent = () => {
  exampleEnabled = true;
  return {
    content_listing: exampleListing,
    change_content: (args: Record<string, unknown>) => {
      exampleEnabled = args.action === "enable";
      return null;
    },
  };
};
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
  await waitFor(() => {
    expect(found).toBeEnabled();
    expect(found).not.toHaveAttribute("aria-disabled", "true");
  });
  return found;
};

type Calls = (name: string) => BridgeCall[];
type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

interface Case {
  route: string;
  /** The commands answered by the test; made anew for each run. */
  answers?: () => Answers;
  /** Brings the view to where the control is, as the player would. */
  ready?: () => Promise<void>;
  /** What the player presses first, once the page shows it. */
  first: () => Promise<Element>;
  /** What lies under the pointer once the first press has taken effect. */
  then: (calls: Calls) => Promise<Element>;
  /** What the later presses must not do, counted so far. */
  made: (calls: Calls) => number;
  /** Keys the player presses next, in place of a press a moment later, and what they must do. */
  keys?: { typed: string; done: (calls: Calls) => void };
  /** False where a press a moment later finds nothing to act on: a dialog that is closing. */
  laterActs?: false;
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

/** A press on a control that takes the state `on` from the state it starts in: the later presses
 * must not take it back. */
function flips(press: Pick<Case, "route" | "answers" | "ready" | "first">, on: () => boolean) {
  let before = false;
  return {
    ...press,
    first: async () => {
      const control = await press.first();
      before = on();
      return control;
    },
    then: async () => {
      await waitFor(() => expect(on()).toBe(!before));
      return press.first();
    },
    made: () => (on() === before ? 1 : 0),
  };
}

/** A trigger whose press opens the popup that `popup` finds, and moves focus into it. */
function opensPopup(
  press: Pick<Case, "route" | "answers" | "first" | "keys">,
  popup: () => HTMLElement | null,
): Case {
  return {
    ...press,
    then: async () => {
      await waitFor(() => expect(popup()).toContainElement(document.activeElement as HTMLElement));
      return press.first();
    },
    made: () => (popup() ? 0 : 1),
  };
}

const FAILING = ["Swift Render", "Zoom Lens"];

/** Content installs that fail the first time and succeed when retried. */
const installsThatFail = () => {
  const tried = new Set<string>();
  return {
    indexed_project_matches: () => ({}),
    check_project_membership: () => false,
    content_versions: (args: Record<string, unknown>) => [catalogueVersion(String(args.project))],
    install_content: (args: Record<string, unknown>) => {
      const version = String(args.version);
      if (tried.has(version)) return 1;
      tried.add(version);
      return Promise.reject("The download was cut off");
    },
  };
};

const pendingNotices = () => {
  const center = screen.getByRole("button", { name: /^Notification center/ });
  return Number(/(\d+) pending/.exec(center.getAttribute("aria-label") ?? "")?.[1] ?? 0);
};

/** Installs each of `FAILING` from the catalogue, as the player would; each fails. */
async function failTwoInstalls() {
  for (const title of FAILING) {
    const row = (await screen.findByText(title)).closest(".discovery-project") as HTMLElement;
    const before = pendingNotices();
    await userEvent.click(await within(row).findByRole("button", { name: /Install/ }));
    const dialog = await screen.findByRole("dialog", { name: "Install mod" });
    const install = within(dialog).getByRole("button", { name: "Install mod" });
    await waitFor(() => expect(install).toBeEnabled());
    await userEvent.click(install);
    await waitFor(() => expect(dialog).not.toBeInTheDocument());
    await waitFor(() => expect(pendingNotices()).toBe(before + 1));
  }
}

const installsOf = (calls: Calls, project: string) =>
  calls("install_content").filter((call) => String(call.args.version).startsWith(project)).length;

let releaseFades = () => {};
const discoverMods = `/instances/${skyblock.id}/discover?type=mod`;
const levelChip = () => screen.getByRole("button", { name: "Warn" });
const listbox = () => screen.queryByRole("listbox");
let sortOptions: string[] = [];

const CASES: Record<string, Case> = {
  "Stop, which the game's end turns into Play": {
    route: `/instances/${running.id}`,
    answers: () => ({ stop: () => null }),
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
    answers: () => packInstall,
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
    answers: () => packInstall,
    first: async () => {
      await userEvent.click(await enabledButton("Resume installation"));
      sendPackProgress({ phase: "files", total: 4, bytes: 5, total_bytes: 10 });
      return enabledButton("Pause installation");
    },
    then: () => enabledButton("Resume installation"),
    made: (calls) => calls("install_pack").length - 1,
  },
  "a switch, by its knob": {
    route: `/instances/${skyblock.id}?tab=mods`,
    answers: exampleContent,
    first: () => screen.findByRole("switch", { name: "Enable example.jar" }),
    then: async (calls) => {
      await waitFor(() => expect(calls("change_content").length).toBeGreaterThan(0));
      const toggle = screen.getByRole("switch", { name: "Enable example.jar" });
      await waitFor(() => expect(toggle).not.toBeChecked());
      return toggle;
    },
    made: (calls) => calls("change_content").length - 1,
  },
  "a switch, by its title": flips(
    {
      route: "/settings",
      first: async () => {
        await screen.findByRole("dialog", { name: "Settings" });
        await waitFor(() => expect(screen.queryByText("Loading settings…")).toBeNull());
        return screen.getByText("Restore launcher when Minecraft exits", { selector: "label" });
      },
    },
    () =>
      screen
        .getByRole("switch", { name: "Restore launcher when Minecraft exits" })
        .getAttribute("aria-checked") === "true",
  ),
  "a checkbox, by its title": flips(
    {
      route: "/discover",
      first: () => screen.findByText("Show all versions", { selector: "label" }),
    },
    () =>
      within(screen.getByText("Show all versions", { selector: "label" }))
        .getByRole("checkbox")
        .getAttribute("aria-checked") === "true",
  ),
  "a chip: a level of the game log": flips(
    { route: `/instances/${survival.id}?tab=logs`, first: () => button("Warn") },
    () => levelChip().getAttribute("aria-pressed") === "true",
  ),
  "a select, then the keys that choose the next option": opensPopup(
    {
      route: "/discover",
      first: async () => {
        const trigger = await screen.findByRole("combobox", { name: "Sort by" });
        sortOptions = [];
        return trigger;
      },
      keys: {
        typed: "{ArrowDown}{Enter}",
        done: () => {
          const sort = screen.getByRole("combobox", { name: "Sort by" });
          expect(sort).toHaveTextContent(sortOptions[1]!);
        },
      },
    },
    () => {
      const list = listbox();
      if (list && sortOptions.length === 0) {
        // The options as the list shows them, starting from the one chosen.
        const options = within(list).getAllByRole("option");
        const chosen = options.findIndex((option) => option.ariaSelected === "true");
        sortOptions = options
          .slice(chosen)
          .map((option) => (option.textContent ?? "").replace("✓", "").trim());
      }
      return list;
    },
  ),
  "a searchable select, then typing in its search field": opensPopup(
    {
      route: `/instances/${survival.id}?tab=logs`,
      first: () => screen.findByRole("combobox", { name: "Log source" }),
      keys: {
        typed: "debug",
        done: () =>
          expect(screen.getByRole("combobox", { name: "Search log source" })).toHaveValue("debug"),
      },
    },
    () =>
      screen
        .queryByRole("combobox", { name: "Search log source" })
        ?.closest<HTMLElement>("[data-base-ui-portal]") ?? null,
  ),
  "a menu, then the keys that choose its next item": opensPopup(
    {
      route: "/",
      first: async () =>
        (await screen.findAllByRole("button", { name: `More actions for ${survival.name}` }))[0]!,
      keys: {
        typed: "{ArrowDown}{Enter}",
        done: (calls) => expect(calls("prepare")).toHaveLength(1),
      },
    },
    () => screen.queryByRole("menu"),
  ),
  "Dismiss, which removes its result and brings the next one's Dismiss under the pointer": {
    route: discoverMods,
    answers: installsThatFail,
    ready: async () => {
      await failTwoInstalls();
      await userEvent.click(screen.getByRole("link", { name: "Downloads and activity" }));
    },
    first: () => button(`Dismiss ${FAILING[0]} result`),
    then: async () => {
      await waitFor(() =>
        expect(screen.queryByRole("button", { name: `Dismiss ${FAILING[0]} result` })).toBeNull(),
      );
      return button(`Dismiss ${FAILING[1]} result`);
    },
    made: () => (screen.queryByRole("button", { name: `Dismiss ${FAILING[1]} result` }) ? 0 : 1),
  },
  "Retry, which moves its notice and brings the next one's Retry under the pointer": {
    route: discoverMods,
    answers: installsThatFail,
    ready: async () => {
      await failTwoInstalls();
      await userEvent.click(screen.getByRole("button", { name: /^Notification center/ }));
    },
    first: async () => {
      const notice = await screen.findByText(`${FAILING[0]} installation failed`);
      return within(notice.closest("li")!).getByRole("button", { name: "Retry" });
    },
    then: async (calls) => {
      await waitFor(() => expect(installsOf(calls, "preview-sodium")).toBe(2));
      await waitFor(() =>
        expect(screen.queryByText(`${FAILING[0]} installation failed`)).toBeNull(),
      );
      const notice = screen.getByText(`${FAILING[1]} installation failed`);
      return within(notice.closest("li")!).getByRole("button", { name: "Retry" });
    },
    made: (calls) => installsOf(calls, "preview-zoom") - 1,
  },
  "Install on a catalogue row, which opens the install dialog over it": opensDialog({
    route: discoverMods,
    answers: () => ({
      indexed_project_matches: () => ({}),
      check_project_membership: () => false,
      content_versions: () => [],
    }),
    first: async () => {
      const row = (await screen.findByText("Swift Render")).closest(".discovery-project");
      return within(row as HTMLElement).findByRole("button", { name: /Install/ });
    },
    dialog: "Install mod",
    backdrop: ".dialog-backdrop",
  }),
  "the rail's settings button, which opens the settings over it": opensDialog({
    route: "/",
    first: () => button("Launcher settings"),
    dialog: "Settings",
    backdrop: ".settings-backdrop",
  }),
  "the notification center's button, which opens its popup": {
    route: "/",
    first: () => button(/^Notification center/),
    then: async () => {
      await screen.findByRole("list", { name: "Notifications" });
      return screen.getByRole("button", { name: /^Notification center/ });
    },
    made: () => (screen.queryByRole("list", { name: "Notifications" }) ? 0 : 1),
  },
  "the confirm of a dialog, which fades out under the pointer": {
    route: "/",
    answers: () => ({ delete_instance: () => null }),
    first: async () => {
      await screen.findAllByRole("button", { name: /^Reorder / });
      fireEvent.contextMenu(tileButton(survival.name), { clientX: 40, clientY: 60 });
      const menu = await screen.findByRole("menu");
      await userEvent.click(within(menu).getByRole("menuitem", { name: "Delete" }));
      const dialog = await screen.findByRole("dialog", { name: `Delete “${survival.name}”?` });
      releaseFades = holdClosingFades();
      return within(dialog).getByRole("button", { name: "Delete instance" });
    },
    then: async (calls) => {
      await waitFor(() => expect(calls("delete_instance")).toHaveLength(1));
      const dialog = screen.getByRole("dialog", {
        name: `Delete “${survival.name}”?`,
        hidden: true,
      });
      await waitFor(() => expect(dialog).toHaveAttribute("data-ending-style"));
      return within(dialog).getByRole("button", { name: "Delete instance", hidden: true });
    },
    made: (calls) => calls("delete_instance").length - 1,
    laterActs: false,
  },
};

/** What holds focus, described so that two renders of the same view compare equal. */
function focused(): string {
  const element = document.activeElement;
  if (!element || element === document.body) return "nothing";
  const name = element.getAttribute("aria-label") ?? element.textContent?.trim().slice(0, 40);
  return `${element.tagName.toLowerCase()} ${element.getAttribute("role") ?? ""} "${name}"`;
}

const nextFrame = () => act(() => new Promise((done) => requestAnimationFrame(done)));

describe("the later presses of a double or triple click", () => {
  let removeRule: () => void = () => undefined;
  beforeEach(() => {
    localStorage.clear();
    removeRule = installRepeatPressRule();
  });
  afterEach(() => {
    releaseFades();
    removeRule();
    cleanup();
    delete window.__ORVANE__;
  });

  /** Renders the case's view, ready for its first press. */
  async function open({ route, answers, ready }: Case) {
    releaseFades();
    cleanup();
    delete window.__ORVANE__;
    const calls = sampleBridge(answers?.() ?? {});
    renderLauncher(route);
    await ready?.();
    return calls;
  }

  it.each(Object.entries(CASES))("act once and leave focus as one press does: %s", async (_, c) => {
    let calls = await open(c);
    await press(await c.first(), 1);
    await c.then(calls);
    await nextFrame();
    const single = focused();

    for (const count of [2, 3]) {
      calls = await open(c);
      await multiClick(await c.first(), count, () => c.then(calls));
      // Whatever a later press does, it has done by the next frame: a menu acts on it there.
      await nextFrame();
      expect(c.made(calls), `${count} presses`).toBe(0);
      expect(focused(), `${count} presses`).toBe(single);
    }

    if (c.keys) {
      await userEvent.keyboard(c.keys.typed);
      c.keys.done(calls);
    } else {
      // A press a moment later is meant: it acts.
      await userEvent.click(await c.then(calls));
      await waitFor(() => expect(c.made(calls)).toBe(c.laterActs === false ? 0 : 1));
    }
  });
});

describe("the text that a double click selects", () => {
  withRepeatPressRule();

  it("is nothing on the dialog that the first press opened, and the usual word inside it", async () => {
    const { route, answers, first } =
      CASES["Install on a catalogue row, which opens the install dialog over it"]!;
    sampleBridge(answers?.());
    renderLauncher(route);
    const heading = async () =>
      within(await screen.findByRole("dialog", { name: "Install mod" })).getByRole("heading", {
        name: "Install mod",
      });
    // The first press on the row selects as usual; the second, on the dialog, selects nothing.
    expect(await multiClick(await first(), 2, heading)).toEqual([true, false]);

    // A double click that starts on the dialog selects the word under the pointer.
    expect(await multiClick(await heading(), 2, heading)).toEqual([true, true]);
  });

  it("is nothing on the page that the first press opened", async () => {
    sampleBridge();
    renderLauncher("/");
    await screen.findAllByRole("button", { name: /^Reorder / });
    const selecting = await multiClick(tileButton(survival.name), 3, async () => {
      await waitFor(() => expect(window.location.hash).toContain(`/instances/${survival.id}`));
      return screen.findByRole("heading", { name: survival.name });
    });
    expect(selecting).toEqual([true, false, false]);
  });

  it.each([
    ["the game log's search field", () => screen.findByRole("searchbox", { name: "Search logs" })],
    ["a row of the game log", async () => (await screen.findAllByText(/INFO/))[0]!],
    ["the page's heading", () => screen.findByRole("heading", { name: survival.name })],
  ])("is the usual word where text is: %s", async (_, where) => {
    sampleBridge();
    renderLauncher(`/instances/${survival.id}?tab=logs`);
    const target = await where();
    expect(await multiClick(target, 3, () => target)).toEqual([true, true, true]);
  });
});

describe("the toolbar's Go back and Go forward, which take every press as the page arrows do", () => {
  withRepeatPressRule();

  const page = () => window.location.hash.replace(/^#/, "").split("?")[0];

  it("step twice on a double click", async () => {
    sampleBridge();
    renderLauncher("/");
    for (const name of ["Discover", "Screenshots", "Downloads and activity"])
      await userEvent.click(await screen.findByRole("link", { name }));
    await waitFor(() => expect(page()).toBe("/activity"));

    for (const [name, after, reached] of [
      ["Go back", "/screenshots", "/discover"],
      ["Go forward", "/screenshots", "/activity"],
    ] as const) {
      const history = await enabledButton(name);
      await multiClick(history, 2, async () => {
        await waitFor(() => expect(page()).toBe(after));
        return enabledButton(name);
      });
      await waitFor(() => expect(page()).toBe(reached));
    }
  });
});
