import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

/** The sample launcher with some commands answered by the test; every call is recorded. */
function startLauncher(route: string, overrides: Parameters<typeof sampleBridge>[0] = {}) {
  const calls = sampleBridge(overrides);
  renderLauncher(route);
  return { calls };
}

const wait = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));

afterEach(() => {
  cleanup();
  delete window.__ORVANE__;
});

describe("friends panel", () => {
  it("answers a request from its row and shows a failed action in the list", async () => {
    const { calls } = startLauncher("/", {
      social_change: () => Promise.reject("Too many requests. Try again later."),
    });
    const list = await screen.findByRole("list", { name: "Friends" });
    const row = await within(list).findByRole("listitem", {
      name: "Tidewalker, Incoming request",
    });
    expect(
      within(list).getByRole("listitem", { name: "Lanternwright, Playing Above the Clouds" }),
    ).toBeInTheDocument();
    fireEvent.click(within(row).getByRole("button", { name: "Accept request from Tidewalker" }));
    expect(await within(list).findByRole("alert")).toHaveTextContent(
      "Too many requests. Try again later.",
    );
    expect(calls("social_change")[0]!.args).toEqual({
      account: "5c1e0f9a-0000-4000-8000-00000000aa01",
      action: { type: "accept", player: "7a1c0000-0000-4000-8000-000000000004" },
    });
    // The roster is still there: a failure loses nothing.
    expect(within(list).getByRole("listitem", { name: "Tidewalker, Incoming request" })).toBe(row);
  });

  it("looks players up by their lower-case name and offers what fits each", async () => {
    const { calls } = startLauncher("/");
    await screen.findByRole("list", { name: "Friends" });
    fireEvent.click(screen.getByRole("button", { name: "Add friend" }));
    const field = screen.getByRole("textbox", { name: "Minecraft username" });
    const results = screen.getByRole("list", { name: "Minecraft player search results" });

    fireEvent.change(field, { target: { value: "two words" } });
    expect(results).toHaveTextContent("Use up to 16 letters, numbers or underscores.");
    await wait(400);
    expect(calls("lookup_player")).toHaveLength(0);

    fireEvent.change(field, { target: { value: "TideWalker" } });
    expect(results).toHaveTextContent("Searching…");
    await screen.findByRole("button", { name: "Accept request from Tidewalker" });
    expect(calls("lookup_player").map((call) => call.args.username)).toEqual(["tidewalker"]);
    expect(screen.queryByRole("button", { name: /Send friend request/ })).toBeNull();

    fireEvent.change(field, { target: { value: "newcomer" } });
    fireEvent.click(await screen.findByRole("button", { name: "Send friend request to newcomer" }));
    expect(await within(results).findByRole("status")).toHaveTextContent("Submitted");
    expect(calls("social_change").at(-1)!.args.action).toEqual({
      type: "request",
      name: "newcomer",
    });
  });

  it("says the service is unavailable and keeps the search's answer when a lookup fails", async () => {
    startLauncher("/", {
      social_snapshot: () => Promise.reject("Friends service unreachable"),
      lookup_player: () => Promise.reject("Check the Minecraft username and try again."),
    });
    expect(await screen.findByText("Friends service unavailable.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Add friend" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Minecraft username" }), {
      target: { value: "steve" },
    });
    expect(
      await screen.findByText("Check the Minecraft username and try again.", { exact: false }),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Retry" })).toBeInTheDocument();
  });
});

describe("friend requests in the notification center", () => {
  it("answers a request with the same labelled buttons and keeps it when the answer fails", async () => {
    const { calls } = startLauncher("/", {
      social_change: () => Promise.reject("Too many requests. Try again later."),
    });
    fireEvent.click(
      await screen.findByRole("button", { name: /^Notification center, \d+ pending/ }),
    );
    const list = await screen.findByRole("list", { name: "Notifications" });
    const decline = await within(list).findByRole("button", {
      name: "Decline request from Tidewalker",
    });
    expect(
      within(list).getByRole("button", { name: "Accept request from Tidewalker" }),
    ).toBeEnabled();
    fireEvent.click(decline);
    expect(await screen.findByText("Couldn’t respond to friend request")).toBeInTheDocument();
    expect(calls("social_change").map((call) => call.args.action)).toEqual([
      { type: "decline", player: "7a1c0000-0000-4000-8000-000000000004" },
    ]);
    expect(
      within(list).getByRole("button", { name: "Decline request from Tidewalker" }),
    ).toBeInTheDocument();
  });
});

describe("privacy settings", () => {
  // The settings dialog's script is fetched on its first opening: compiled here beforehand, as
  // the test runner takes far longer to compile it than the window to fetch it.
  beforeAll(() => import("../settings/LauncherSettingsDialog"));

  it("applies a privacy change alone without saving the settings file", async () => {
    const { calls } = startLauncher("/settings");
    const appear = await screen.findByRole("switch", { name: "Appear online" });
    fireEvent.click(appear);
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
    fireEvent.click(appear);
    expect(screen.queryByText("Unsaved changes")).toBeNull();

    fireEvent.click(screen.getByRole("switch", { name: "Allow friend requests" }));
    fireEvent.click(screen.getByRole("button", { name: "Apply changes" }));
    expect(await screen.findByText("Changes saved.")).toBeInTheDocument();
    expect(calls("save_launcher_settings")).toHaveLength(0);
    expect(calls("social_change").map((call) => call.args.action)).toEqual([
      { type: "privacy", visible: true, requests: false },
    ]);
  });

  it("keeps saved settings and the privacy edit when only the privacy change fails", async () => {
    const { calls } = startLauncher("/settings", {
      social_change: () => Promise.reject("Friends service unreachable"),
      save_launcher_settings: (args) => args.settings,
    });
    const requests = await screen.findByRole("switch", { name: "Allow friend requests" });
    fireEvent.click(requests);
    fireEvent.click(screen.getByRole("switch", { name: "Restore launcher when Minecraft exits" }));
    fireEvent.click(screen.getByRole("button", { name: "Apply changes" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Friends service unreachable");
    expect(calls("save_launcher_settings")).toHaveLength(1);
    expect(requests).not.toBeChecked();
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
  });

  it("keeps every edit when saving the settings fails", async () => {
    startLauncher("/settings", {
      save_launcher_settings: () =>
        Promise.reject("Memory must satisfy 256 ≤ minimum ≤ maximum ≤ 262144 MiB"),
    });
    const restore = await screen.findByRole("switch", {
      name: "Restore launcher when Minecraft exits",
    });
    await screen.findByRole("switch", { name: "Appear online" });
    fireEvent.click(restore);
    fireEvent.click(screen.getByRole("button", { name: "Apply changes" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Memory must satisfy 256 ≤ minimum ≤ maximum ≤ 262144 MiB",
    );
    expect(restore).not.toBeChecked();
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Apply changes" })).toBeEnabled();
  });
});
