import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { INSTANCES } from "../preview/launcherSamples";
import { renderLauncher, sampleBridge, tileButton } from "../testing/launcherWindow";
import { showToast } from "../ui/feedback";

// A name longer than its place ends in an ellipsis wherever it is shown, the whole of it in the
// title: on one line in headings, tiles and the breadcrumb, after a few wrapped lines in a
// dialog's title and in a sentence, whose end must still be read. The document here has no
// layout: what is checked is that each place shows the name through the one truncating class,
// with its title and its way of wrapping; the window's pictures show the ellipsis.
const LONG = "A".repeat(40) + "B".repeat(40) + "C".repeat(37);
const long = { ...INSTANCES[1]!, name: LONG };

/** The element that shows `text` through the truncating class, inside `within`, on one line or
 * wrapping as `wraps` says. */
function truncated(within: Element, text: string, wraps = false) {
  const found = [...within.querySelectorAll(".truncated-text")].filter(
    (element) => element.getAttribute("title") === text && element.textContent === text,
  );
  expect(found, text).toHaveLength(1);
  expect(found[0]!.hasAttribute("data-wrap"), `${text} wraps`).toBe(wraps);
  return found[0]!;
}

describe("a long instance name", () => {
  beforeEach(() => {
    localStorage.clear();
    sampleBridge({ instances: () => [INSTANCES[0]!, long] });
  });
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it.each([
    {
      place: "its home tile",
      route: "/",
      holder: async () => (await waitFor(() => tileButton(LONG))) as Element,
    },
    {
      place: "its page's heading",
      route: `/instances/${long.id}`,
      holder: async () => await screen.findByRole("heading", { level: 1, name: LONG }),
    },
    {
      place: "the breadcrumb of its content browser",
      route: `/instances/${long.id}/discover`,
      holder: async () => (await screen.findByRole("link", { name: LONG })) as Element,
    },
    {
      place: "its delete dialog's title",
      route: "/",
      holder: async () => {
        fireEvent.contextMenu(await waitFor(() => tileButton(LONG)), { clientX: 4, clientY: 4 });
        fireEvent.click(await screen.findByRole("menuitem", { name: "Delete" }));
        return await screen.findByRole("dialog");
      },
      text: `Delete “${LONG}”?`,
      wraps: true,
    },
  ])("is cut in $place", async ({ route, holder, text, wraps }) => {
    renderLauncher(route);
    truncated(await holder(), text ?? LONG, wraps);
  });

  it("is cut in the title of a notification", async () => {
    renderLauncher("/");
    showToast(`Couldn’t launch ${LONG}`, { type: "error" });
    const title = await screen.findByText(`Couldn’t launch ${LONG}`);
    expect(truncated(title.parentElement!, `Couldn’t launch ${LONG}`, true)).toBe(title);
  });
});
