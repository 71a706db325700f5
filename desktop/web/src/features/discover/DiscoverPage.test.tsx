import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { INSTANCES } from "../../preview/launcherSamples";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

const BOTH = encodeURIComponent(JSON.stringify(["modrinth", "curseforge"]));
const survival = INSTANCES[1]!;

/** The search the address holds now. */
const address = () => new URLSearchParams(window.location.hash.split("?")[1] ?? "");

const filters = () => screen.getByRole("complementary", { name: "Filter projects" });
const provider = (name: string) => within(filters()).getByRole("button", { name });

async function choose(select: string, option: string) {
  const trigger = screen.getByRole("combobox", { name: select });
  trigger.focus();
  await userEvent.keyboard("{ArrowDown}");
  const list = await screen.findByRole("listbox");
  await userEvent.click(within(list).getByRole("option", { name: option }));
}

async function openDiscover(route: string, clear = "Clear filters") {
  sampleBridge({
    // Enough results for a second page.
    modrinth_search: (args) => ({ hits: [], total_hits: 100, offset: args.offset }),
  });
  renderLauncher(route);
  await screen.findByRole("button", { name: clear });
}

// What "Clear filters" took away stays away, whatever changes next.
const changes: { name: string; change: () => Promise<void>; sets: [string, string] }[] = [
  {
    name: "a text search",
    sets: ["q", "lantern"],
    change: async () => {
      const field = screen.getByRole("searchbox", { name: "Search mods" });
      fireEvent.change(field, { target: { value: "lantern" } });
      fireEvent.submit(field);
    },
  },
  { name: "a sort", sets: ["sort", "downloads"], change: () => choose("Sort by", "Downloads") },
  { name: "a page size", sets: ["limit", "40"], change: () => choose("Results per page", "40") },
  {
    name: "a game version",
    sets: ["game", "1.21.4"],
    change: () => userEvent.click(within(filters()).getByRole("button", { name: "1.21.4" })),
  },
  {
    name: "a category",
    sets: ["categories", '["adventure"]'],
    change: async () =>
      userEvent.click(await within(filters()).findByRole("button", { name: "Adventure" })),
  },
  {
    name: "a loader",
    sets: ["loaders", '["fabric"]'],
    change: () => userEvent.click(within(filters()).getByRole("button", { name: "Fabric" })),
  },
  {
    name: "a page",
    sets: ["page", "2"],
    change: () => userEvent.click(screen.getByRole("button", { name: "Next page" })),
  },
];

describe("the Discover page", () => {
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it.each(changes)("keeps the cleared providers cleared after $name", async ({ change, sets }) => {
    await openDiscover(`/discover?type=mod&providers=${BOTH}`);
    expect(provider("CurseForge")).toHaveAttribute("aria-pressed", "true");
    await userEvent.click(screen.getByRole("button", { name: "Clear filters" }));
    await waitFor(() => expect(address().get("providers")).toBe("[]"));
    await act(change);
    const [parameter, value] = sets;
    await waitFor(() => expect(address().get(parameter)).toBe(value));
    expect(address().get("providers")).toBe("[]");
    expect(provider("Modrinth")).toHaveAttribute("aria-pressed", "false");
    expect(provider("CurseForge")).toHaveAttribute("aria-pressed", "false");
  });

  it.each([
    {
      name: "Clear search and filters",
      page: "Discover",
      route: `/discover?type=mod&providers=${BOTH}`,
    },
    {
      name: "Clear filters",
      page: "an instance's Discover",
      route: `/instances/${survival.id}/discover?providers=${BOTH}`,
    },
  ])("keeps the providers that $name took away on $page", async ({ name, route }) => {
    await openDiscover(route, name);
    await userEvent.click(screen.getByRole("button", { name }));
    await waitFor(() => expect(address().get("providers")).toBe("[]"));
    await userEvent.click(screen.getByRole("button", { name: "Next page" }));
    await waitFor(() => expect(address().get("page")).toBe("2"));
    expect(address().get("providers")).toBe("[]");
  });

  it.each([
    {
      reset: "choosing a tab",
      press: () => screen.getByRole("tab", { name: "Resource Packs" }),
      field: "Search resource packs",
    },
    {
      reset: "Clear search and filters",
      press: () => screen.getByRole("button", { name: "Clear search and filters" }),
      field: "Search mods",
    },
  ])("drops text typed just before $reset, and its search", async ({ press, field }) => {
    await openDiscover(`/discover?type=mod`, "Clear search and filters");
    // The clock stands still from the last key to the press, and then runs past the pause after
    // which the text would have been searched.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      fireEvent.change(screen.getByRole("searchbox", { name: "Search mods" }), {
        target: { value: "sod" },
      });
      fireEvent.click(press());
      act(() => vi.advanceTimersByTime(1_000));
    } finally {
      vi.useRealTimers();
    }
    await waitFor(() => expect(screen.getByRole("searchbox", { name: field })).toHaveValue(""));
    expect(address().get("q") ?? "").toBe("");
  });
});
