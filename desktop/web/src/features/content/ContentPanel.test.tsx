import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import {
  createMemoryHistory,
  createRootRoute,
  createRouter,
  RouterProvider,
} from "@tanstack/react-router";
import type { ContentFile } from "../../bridge/records";
import { sampleContentFile } from "../../preview/builders";
import { fakeScrollLayout } from "../../testing/layout";
import { ContentPanel } from "./ContentPanel";
import { fakeNativeSide } from "../../testing/nativeSide";

const VIEWPORT_PX = 560;

const file = (n: number, changes: Partial<ContentFile> = {}) =>
  sampleContentFile(`mod-${String(n).padStart(4, "0")}.jar`, changes);

function nativeSide(
  files: ContentFile[],
  change?: () => Promise<null>,
  listing: () => Promise<unknown> = async () => ({ files, details: [] }),
) {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  fakeNativeSide(async (name, args) => {
    calls.push({ name, args });
    if (name === "content_listing") return listing();
    if (name === "change_content") return change ? change() : null;
    if (name === "content_icons") return {};
    if (name === "remove_content")
      return { batch: "b1", filenames: [args.filename], managed_dependencies: [] };
    return null;
  });
  return calls;
}

function renderPanel() {
  const rootRoute = createRootRoute({
    component: () => (
      <ContentPanel
        instanceId="i1"
        kind="mod"
        gameVersion="1.21.4"
        loader="fabric"
        instanceKey="[]"
        disabled={false}
        importDisabled={false}
        vanilla={false}
        active={false}
        onKindChange={() => undefined}
        onViewChange={() => undefined}
      />
    ),
  });
  const router = createRouter({
    routeTree: rootRoute,
    history: createMemoryHistory({ initialEntries: ["/"] }),
  });
  return render(<RouterProvider router={router} />);
}

const renderedNames = () =>
  Array.from(document.querySelectorAll(".mods-row .mods-name"), (name) => name.textContent);

describe("the installed content panel", () => {
  let restoreLayout: () => void;
  beforeEach(() => {
    restoreLayout = fakeScrollLayout({ height: VIEWPORT_PX, width: 900 });
  });
  afterEach(() => {
    restoreLayout();
    delete window.__ORVANE__;
  });

  it("keeps only the rows near the viewport of a list of 1,000 in the document, and the focused one", async () => {
    nativeSide(Array.from({ length: 1000 }, (_, n) => file(n)));
    renderPanel();
    await waitFor(() => expect(renderedNames().length).toBeGreaterThan(0));
    // Ten visible rows and the one under the viewport's last pixel, six more below.
    expect(renderedNames()).toEqual(Array.from({ length: 17 }, (_, n) => file(n).filename));
    expect(screen.getByRole("table")).toHaveAttribute("aria-rowcount", "1001");

    screen.getByRole("switch", { name: "Enable mod-0002.jar" }).focus();
    const viewport = document.querySelector(".mods-viewport")!;
    act(() => {
      viewport.scrollTop = 500 * 56 + 20;
      fireEvent.scroll(viewport);
    });
    const names = renderedNames();
    expect(names).toContain("mod-0002.jar");
    expect(names).toContain("mod-0494.jar");
    expect(names).toContain("mod-0516.jar");
    expect(names).not.toContain("mod-0493.jar");
    expect(names).not.toContain("mod-0517.jar");
    expect(names.length).toBe(24);
    // Spacers stand in for every row that is not rendered.
    const spacers = Array.from(document.querySelectorAll<HTMLElement>(".mods-spacer"), (spacer) =>
      Number.parseFloat(spacer.style.height),
    );
    expect(spacers.reduce((sum, height) => sum + height, 0)).toBe((1000 - 24) * 56);
  }, 30_000);

  it("shows a switched-off file at once, keeping its focus, and restores it when the change fails", async () => {
    let fail: (error: Error) => void = () => undefined;
    const calls = nativeSide(
      [file(1, { filename: "example.jar" })],
      () => new Promise((_, reject) => (fail = reject)),
    );
    renderPanel();
    const toggle = await screen.findByRole("switch", { name: "Enable example.jar" });
    toggle.focus();
    fireEvent.click(toggle);
    expect(await screen.findByRole("switch", { name: "Enable example.jar" })).not.toBeChecked();
    // The row is the same row under its new file name, so the keyboard stays on its switch.
    expect(screen.getByRole("switch", { name: "Enable example.jar" })).toBe(toggle);
    expect(toggle).toHaveFocus();
    expect(document.querySelector(".mods-row")).toHaveAttribute("data-disabled");
    expect(calls.find((call) => call.name === "change_content")?.args).toMatchObject({
      filename: "example.jar",
      action: "disable",
    });
    await act(async () =>
      fail(new Error("Stop this instance before changing its settings or mods")),
    );
    await waitFor(() =>
      expect(screen.getByRole("switch", { name: "Enable example.jar" })).toBeChecked(),
    );
    expect(document.querySelector(".mods-row")).not.toHaveAttribute("data-disabled");
    expect(toggle).toHaveFocus();
  });

  it("asks before removing a library that others need, counting what the choice removes", async () => {
    const calls = nativeSide([
      file(1, { filename: "library.jar", required_by: ["a.jar"] }),
      file(2, { filename: "a.jar", required_by: ["b.jar"] }),
      file(3, { filename: "b.jar" }),
      file(4, { filename: "helper.jar", dependency: true, required_by: ["b.jar"] }),
    ]);
    renderPanel();
    fireEvent.click(await screen.findByRole("button", { name: "Remove library.jar" }));
    const dialog = await screen.findByRole("dialog", { name: "Remove library.jar?" });
    expect(dialog).toHaveTextContent("These mods require it, directly or through another mod.");
    expect(
      Array.from(dialog.querySelectorAll(".dependency-list li"), (li) => li.textContent),
    ).toEqual(["a.jar", "b.jar"]);
    fireEvent.click(screen.getByRole("checkbox", { name: "Also remove the mods requiring it" }));
    // Removing b.jar too leaves its managed helper unused.
    fireEvent.click(screen.getByRole("checkbox", { name: "Also remove this dependency" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove 4 mods" }));
    await waitFor(() => expect(calls.some((call) => call.name === "remove_content")).toBe(true));
    expect(calls.find((call) => call.name === "remove_content")!.args).toEqual({
      id: "i1",
      kind: "mod",
      filename: "library.jar",
      includeDependents: true,
      expectedDependents: ["a.jar", "b.jar"],
      cleanupDependencies: ["helper.jar"],
    });
  }, 30_000);

  it("shows a failed listing with its text and loads again on Try again", async () => {
    let fails = true;
    nativeSide([file(1, { filename: "back.jar" })], undefined, async () => {
      if (fails) throw "Instance not found";
      return { files: [file(1, { filename: "back.jar" })], details: [] };
    });
    renderPanel();
    expect(await screen.findByText("Couldn’t load mods")).toBeVisible();
    expect(screen.getByText("Instance not found")).toBeVisible();
    fails = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("switch", { name: "Enable back.jar" })).toBeChecked();
    expect(screen.queryByText("Couldn’t load mods")).toBeNull();
  });

  it("lists a file and its switched-off copy as two rows, through a search and a refused switch", async () => {
    const calls = nativeSide(
      [
        file(1, { filename: "sodium.jar" }),
        file(2, { filename: "sodium.jar.disabled", enabled: false, size: 4096 }),
        file(3, { filename: "other.jar" }),
      ],
      () => Promise.reject(new Error("Destination mod exists")),
    );
    renderPanel();
    const rows = () =>
      Array.from(
        document.querySelectorAll(".mods-row"),
        (row) =>
          `${row.querySelector(".mods-name")?.textContent} ${row.hasAttribute("data-disabled") ? "off" : "on"} ${row.querySelector(".mods-size")?.textContent}`,
      );
    const both = ["other.jar on 2 KiB", "sodium.jar on 2 KiB", "sodium.jar off 4 KiB"];
    await waitFor(() => expect(rows()).toEqual(both));

    const search = screen.getByRole("searchbox", { name: "Search installed mods" });
    fireEvent.change(search, { target: { value: "other" } });
    await waitFor(() => expect(rows()).toEqual(["other.jar on 2 KiB"]));
    fireEvent.change(search, { target: { value: "sodium" } });
    await waitFor(() => expect(rows()).toEqual(both.slice(1)));
    fireEvent.change(search, { target: { value: "" } });
    await waitFor(() => expect(rows()).toEqual(both));

    // Switching off sodium.jar would overwrite its copy; the refusal leaves both rows as they were.
    const [on] = screen.getAllByRole("switch", { name: "Enable sodium.jar" });
    fireEvent.click(on!);
    expect(rows()).toEqual(["other.jar on 2 KiB", "sodium.jar off 2 KiB", "sodium.jar off 4 KiB"]);
    expect(calls.find((call) => call.name === "change_content")?.args).toMatchObject({
      filename: "sodium.jar",
      action: "disable",
    });
    await waitFor(() => expect(document.querySelector(".mods-row[aria-busy]")).toBeNull());
    expect(rows()).toEqual(both);
  });
});
