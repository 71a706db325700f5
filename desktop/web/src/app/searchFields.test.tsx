import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { INSTANCES } from "../preview/launcherSamples";
import { renderLauncher, sampleBridge } from "../testing/launcherWindow";
import { multiClick, withRepeatPressRule } from "../testing/presses";

// A double click in a search field's box, then typing: the text goes into the field. The first
// press on the clear button empties the field and takes the button away, so that the second
// lands on the field's frame where the button was; an inline search's glyph lies over its frame.

const survival = INSTANCES[1]!;
const skyblock = INSTANCES[2]!;

/** Each field with a clear button: the route that shows it and how the player reaches it. */
const CLEARABLE: [string, string, () => Promise<HTMLElement>][] = [
  ["Discover", "/discover?type=mod", () => screen.findByRole("searchbox", { name: "Search mods" })],
  [
    "the game log",
    `/instances/${survival.id}?tab=logs`,
    () => screen.findByRole("searchbox", { name: "Search logs" }),
  ],
  [
    "the installed content",
    `/instances/${skyblock.id}?tab=mods`,
    () => screen.findByRole("searchbox", { name: "Search installed mods" }),
  ],
  ["the settings", "/settings", () => screen.findByRole("searchbox", { name: "Search settings" })],
  [
    "a searchable select",
    `/instances/${survival.id}?tab=logs`,
    async () => {
      await userEvent.click(await screen.findByRole("combobox", { name: "Log source" }));
      return screen.findByRole("combobox", { name: "Search log source" });
    },
  ],
];

/** Each inline search, opened by its button: the route that shows it and its label. */
const INLINE: [string, string][] = [
  ["/", "Search friends"],
  ["/", "Search instances"],
  ["/", "Search quick play"],
  ["/screenshots", "Search screenshots"],
  [`/instances/${survival.id}`, "Search recently played"],
];

describe("typing after a double click in a search field's box", () => {
  withRepeatPressRule();
  beforeEach(() => {
    localStorage.clear();
    sampleBridge();
  });

  it.each(CLEARABLE)(
    "goes into the field, double clicked on its clear button: %s",
    async (...c) => {
      const [, route, reach] = c;
      renderLauncher(route);
      const field = await reach();
      await userEvent.click(field);
      await userEvent.keyboard("glow");
      const box = field.closest(".search-field")!;
      const clear = box.querySelector("button.search-clear")!;
      await multiClick(clear, 2, async () => {
        await waitFor(() => expect(field).toHaveValue(""));
        return box;
      });
      await userEvent.keyboard("dusk");
      expect(field).toHaveFocus();
      expect(field).toHaveValue("dusk");
    },
  );

  it.each(INLINE)(
    "goes into the field, double clicked on its glyph: %s %s",
    async (route, label) => {
      renderLauncher(route);
      await userEvent.click(await screen.findByRole("button", { name: label }));
      const field = screen.getByRole("textbox", { name: label });
      await waitFor(() => expect(field).toHaveFocus());
      const glyph = field.closest("label")!.querySelector(".search-glyph")!;
      await multiClick(glyph, 2, () => glyph);
      await userEvent.keyboard("dusk");
      expect(field).toHaveFocus();
      expect(field).toHaveValue("dusk");
    },
  );
});
