import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { Settings } from "../../bridge/records";
import { DEFAULT_SETTINGS } from "../../lib/settings";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

/** The settings dialog over the sample launcher, its settings file answered by the test. */
function openSettings(
  saved: Partial<Settings> = {},
  overrides: Parameters<typeof sampleBridge>[0] = {},
) {
  const calls = sampleBridge({
    launcher_settings: () => ({ ...structuredClone(DEFAULT_SETTINGS), ...saved }),
    save_launcher_settings: (args) => args.settings,
    ...overrides,
  });
  renderLauncher("/settings");
  return calls;
}

const saved = (calls: ReturnType<typeof openSettings>) =>
  calls("save_launcher_settings").map((call) => call.args.settings as Settings);

async function apply() {
  fireEvent.click(screen.getByRole("button", { name: "Apply changes" }));
  expect(await screen.findByText("Changes saved.")).toBeInTheDocument();
}

// The window fetches the dialog's script when it first opens, within milliseconds; the test
// runner compiles it then, which takes far longer. Have it compiled before the cases.
beforeAll(() => import("./LauncherSettingsDialog"));

afterEach(() => {
  cleanup();
  delete window.__ORVANE__;
});

describe("launcher settings dialog", () => {
  it("saves the JVM arguments as trimmed lines and then holds no unsaved change", async () => {
    const calls = openSettings();
    fireEvent.click(await screen.findByRole("button", { name: "Advanced JVM arguments" }));
    const text = await screen.findByRole("textbox", { name: "Additional JVM arguments" });
    fireEvent.change(text, { target: { value: "  -Dorvane.trace=true \n\n   -Xss2m  \n" } });
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
    await apply();
    expect(saved(calls)[0]!.jvmArgs).toEqual(["-Dorvane.trace=true", "-Xss2m"]);
    expect(text).toHaveValue("-Dorvane.trace=true\n-Xss2m");
    expect(screen.queryByText("Unsaved changes")).toBeNull();
    expect(screen.getByRole("button", { name: "Apply changes" })).toBeDisabled();
  });

  it("keeps a chosen section current when the list cannot scroll it to the top, and marks the last at the end", async () => {
    openSettings();
    const nav = await screen.findByRole("navigation", { name: "Settings sections" });
    const area = document.querySelector<HTMLElement>(".settings-scroll")!;
    // Sections 400 px apart in a 500 px area: the last ones can never reach its top.
    const sections = [...area.querySelectorAll<HTMLElement>("[data-section]")];
    const limit = sections.length * 400 - 500;
    let scrolled = 0;
    Object.defineProperty(area, "scrollTop", {
      get: () => scrolled,
      set: (value: number) => (scrolled = Math.min(Math.max(value, 0), limit)),
    });
    Object.defineProperty(area, "scrollHeight", { get: () => sections.length * 400 });
    Object.defineProperty(area, "clientHeight", { get: () => 500 });
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (
      this: Element,
    ) {
      const index = sections.indexOf(this as HTMLElement);
      return DOMRect.fromRect({ y: index < 0 ? 0 : index * 400 - scrolled });
    });
    const current = () =>
      within(nav).getByRole("button", { current: "location" }).textContent?.trim();

    fireEvent.click(within(nav).getByRole("button", { name: "Updates" }));
    fireEvent.scroll(area);
    expect(current()).toBe("Updates");

    area.scrollTop = 390;
    fireEvent.scroll(area);
    expect(current()).toBe("Privacy");

    // Scrolled to the end, Storage's top is nearest the top, but Updates is what is on screen.
    area.scrollTop = limit;
    fireEvent.scroll(area);
    expect(current()).toBe("Updates");
    area.scrollTop = limit - 200;
    fireEvent.scroll(area);
    expect(current()).toBe("Storage & cleanup");
    vi.restoreAllMocks();
  });

  it("lists only the sections whose words match the search", async () => {
    openSettings();
    const nav = await screen.findByRole("navigation", { name: "Settings sections" });
    const search = screen.getByRole("searchbox", { name: "Search settings" });
    fireEvent.change(search, { target: { value: "RAM " } });
    expect(
      within(nav)
        .getAllByRole("button")
        .map((button) => button.textContent),
    ).toEqual(["Memory"]);
    expect(within(nav).getByText("Instances")).toBeInTheDocument();
    fireEvent.change(search, { target: { value: "telescope" } });
    expect(screen.getByText("No settings match “telescope”.")).toBeInTheDocument();
    expect(within(nav).queryAllByRole("button")).toHaveLength(0);
  });

  it("stores Never as no retention, and opens Java on the lowest overridden version", async () => {
    const calls = openSettings({
      javaOverrides: { "17": "/opt/java17/bin/java", "8": "/opt/java8/bin/java" },
    });
    expect(await screen.findByRole("textbox", { name: "Java 8 executable" })).toHaveValue(
      "/opt/java8/bin/java",
    );
    expect(screen.getByText("Custom: Java 8, Java 17")).toBeInTheDocument();
    const user = userEvent.setup();
    await user.click(screen.getByRole("combobox", { name: "Automatically clean up" }));
    await user.click(await screen.findByRole("option", { name: "Never" }));
    await apply();
    expect(saved(calls)[0]!.cacheRetentionDays).toBeNull();
    expect(screen.getByRole("combobox", { name: "Automatically clean up" })).toHaveTextContent(
      "Never",
    );
  });

  it("keeps a saved custom allocation through Auto and back when the settings arrive late", async () => {
    let answer: (settings: Settings) => void = () => undefined;
    openSettings({}, { launcher_settings: () => new Promise((resolve) => (answer = resolve)) });
    // The band is drawn on the placeholder settings and knows its advice before they arrive.
    await waitFor(() =>
      expect(document.querySelector(".memory-auto-value")).toHaveTextContent("GiB maximum"),
    );
    const custom = { memoryMode: "custom", memoryMinMb: 1024, memoryMaxMb: 8192 } as const;
    act(() => answer({ ...structuredClone(DEFAULT_SETTINGS), ...custom }));
    const maximum = await screen.findByRole("textbox", { name: "Maximum memory (GiB)" });
    await waitFor(() => expect(maximum).toHaveValue("8"));

    const user = userEvent.setup();
    for (const mode of ["Auto", "Custom"]) {
      await user.click(screen.getByRole("combobox", { name: "Memory allocation" }));
      await user.click(await screen.findByRole("option", { name: mode }));
    }
    expect(screen.getByRole("textbox", { name: "Minimum memory (GiB)" })).toHaveValue("1");
    expect(maximum).toHaveValue("8");
    expect(screen.queryByText("Unsaved changes")).toBeNull();
  });

  it("keeps the only Java override's field, focused and on its version, while it is retyped", async () => {
    const calls = openSettings({ javaOverrides: { "17": "/opt/java17/bin/java" } });
    const field = await screen.findByRole("textbox", { name: "Java 17 executable" });
    const user = userEvent.setup();
    await user.clear(field);
    expect(field).toBeInTheDocument();
    expect(field).toHaveFocus();
    expect(field).toHaveAccessibleName("Java 17 executable");
    await user.type(field, "/usr/lib/jvm/17/bin/java");
    await apply();
    expect(saved(calls)[0]!.javaOverrides).toEqual({ "17": "/usr/lib/jvm/17/bin/java" });
  });

  it("leaves the settings route for Home once the dialog has closed", async () => {
    const calls = openSettings();
    fireEvent.click(await screen.findByRole("button", { name: "Close settings" }));
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    await waitFor(() => expect(document.querySelector(".settings-backdrop")).toBeNull());
    expect(calls("launcher_settings")).toHaveLength(1);
  });

  it("lets a page change held back by unsaved edits through only once the dialog has closed", async () => {
    openSettings();
    fireEvent.click(await screen.findByRole("switch", { name: "Automatically download updates" }));
    const seen: { hash: string; dialog: boolean }[] = [];
    const watch = new MutationObserver(() =>
      seen.push({
        hash: window.location.hash,
        dialog: document.querySelector(".settings-backdrop") !== null,
      }),
    );
    watch.observe(document.body, { childList: true, subtree: true, attributes: true });
    fireEvent.click(screen.getByRole("link", { name: "Discover", hidden: true }));
    const confirm = await screen.findByRole("alertdialog");
    fireEvent.click(within(confirm).getByRole("button", { name: "Discard changes" }));
    await waitFor(() => expect(window.location.hash).toBe("#/discover"));
    await waitFor(() => expect(document.querySelector(".settings-backdrop")).toBeNull());
    watch.disconnect();
    expect(seen.filter((moment) => moment.hash === "#/discover" && moment.dialog)).toEqual([]);
    expect(window.location.hash).toBe("#/discover");
  });

  it("asks before discarding edits, and checks for updates once after the update choices change", async () => {
    const calls = openSettings();
    const downloads = await screen.findByRole("switch", {
      name: "Automatically download updates",
    });
    fireEvent.click(downloads);
    fireEvent.keyDown(screen.getByRole("searchbox", { name: "Search settings" }), {
      key: "Escape",
    });
    const confirm = await screen.findByRole("alertdialog");
    expect(confirm).toHaveTextContent("Discard unsaved changes?");
    expect(confirm).toHaveTextContent("Your settings edits will be lost.");
    fireEvent.click(within(confirm).getByRole("button", { name: "Keep editing" }));
    await act(() => new Promise((resolve) => setTimeout(resolve, 300)));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(downloads).not.toBeChecked();

    const checksBefore = calls("check_launcher_update").filter((call) => call.args.force).length;
    await apply();
    expect(saved(calls)[0]!.automaticUpdateDownloads).toBe(false);
    expect(calls("check_launcher_update").filter((call) => call.args.force)).toHaveLength(
      checksBefore + 1,
    );
  });

  it("offers no update channel or download choice in a build whose self-update is disabled", async () => {
    const view = { revision: 1, currentVersion: "0.1.0", channel: "preview", downloaded: 0 };
    openSettings({}, { launcher_update_status: () => ({ ...view, phase: "disabled" }) });
    const downloads = await screen.findByRole("switch", {
      name: "Automatically download updates",
    });
    const status = screen.getByRole("region", { name: "Launcher update status" });
    await within(status).findAllByText(
      "Automatic updates are not enabled for this development build.",
    );
    expect(downloads).toHaveAttribute("aria-disabled", "true");
    expect(screen.getByRole("combobox", { name: "Update channel" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Check for updates" })).toBeDisabled();
  });
});
