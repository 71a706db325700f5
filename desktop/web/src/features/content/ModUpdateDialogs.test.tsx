import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import type { ModUpdate } from "../../bridge/records";
import { catalogueVersion } from "../../testing/launcherWindow";
import { ChangeModVersionDialog, ModUpdatesDialog } from "./ModUpdateDialogs";
import { fakeNativeSide } from "../../testing/nativeSide";

const update = (filename: string, versions: string[]): ModUpdate => ({
  filename,
  from: `${filename}-old`,
  to: versions[0]!,
  current: "1.2.3+mc1.20.1",
  available: versions[0]!,
  versions: versions.map((id) => ({ id, label: id, version_type: "release" })),
});

/** The updates dialog of instance "i1" over `updates`, each row named by its file. */
const updatesDialog = (updates: ModUpdate[]) => (
  <ModUpdatesDialog
    instanceId="i1"
    open
    disabled={false}
    updates={updates}
    rowInfo={(filename) => ({ name: filename })}
    onClose={() => undefined}
  />
);

describe("the mod updates dialog", () => {
  afterEach(() => {
    delete window.__ORVANE__;
  });

  it("previews the ticked updates, waits for manual files and applies with the previewed dependencies", async () => {
    const calls: { name: string; args: Record<string, unknown> }[] = [];
    fakeNativeSide(async (name, args) => {
      calls.push({ name, args });
      if (name === "preview_mod_updates")
        return {
          dependencies: [{ project_id: "lib", id: "lib-2", name: "Lib 2" }],
          manual: [
            {
              id: "cf:9",
              name: "Leaves",
              filename: "leaves.jar",
              url: "https://x",
              verified: false,
            },
          ],
        };
      if (name === "shell.open_dialog") return "/downloads/leaves.jar";
      return null;
    });
    render(updatesDialog([update("a.jar", ["1.3.0+mc1.20.1"]), update("b.jar", ["2.0", "2.1"])]));
    const apply = () => screen.getByRole("button", { name: /^Update/ });
    expect(apply()).toHaveTextContent("Update all");
    // One target shows no select; two or more offer one that starts on the recommended target.
    expect(screen.queryByRole("combobox", { name: "Target version for a.jar" })).toBeNull();
    expect(screen.getByRole("combobox", { name: "Target version for b.jar" })).toHaveTextContent(
      "2.0",
    );

    fireEvent.click(screen.getByRole("checkbox", { name: "Update a.jar" }));
    expect(apply()).toHaveTextContent("Update selected (1)");
    fireEvent.click(screen.getByRole("checkbox", { name: "Update b.jar" }));
    expect(apply()).toHaveTextContent("Update selected");
    expect(apply()).toBeDisabled();
    fireEvent.click(screen.getByRole("checkbox", { name: "Update a.jar" }));

    await screen.findByRole("button", { name: "Choose file for Leaves" });
    expect(calls.filter((call) => call.name === "preview_mod_updates").at(-1)!.args).toEqual({
      id: "i1",
      selected: [{ filename: "a.jar", from: "a.jar-old", to: "1.3.0+mc1.20.1" }],
    });
    expect(apply()).toBeDisabled();
    const previews = calls.filter((call) => call.name === "preview_mod_updates").length;
    fireEvent.click(screen.getByRole("button", { name: "Choose file for Leaves" }));
    await screen.findByText("Verified");
    await waitFor(() => expect(apply()).toBeEnabled());
    expect(calls.filter((call) => call.name === "preview_mod_updates")).toHaveLength(previews);
    await act(async () => fireEvent.click(apply()));
    expect(calls.find((call) => call.name === "apply_mod_updates")!.args).toEqual({
      id: "i1",
      selected: [{ filename: "a.jar", from: "a.jar-old", to: "1.3.0+mc1.20.1" }],
      dependencies: ["lib-2"],
    });
  }, 30_000);

  it.each<[string, ReactElement, string, ["checkbox" | "combobox", string][]]>([
    [
      "several updates",
      updatesDialog([update("a.jar", ["1.3.0"]), update("b.jar", ["2.0", "2.1"])]),
      "Update all",
      [
        ["checkbox", "Update a.jar"],
        ["checkbox", "Update b.jar"],
        ["combobox", "Target version for b.jar"],
      ],
    ],
    [
      "one mod's version",
      <ChangeModVersionDialog
        instanceId="i1"
        filename="a.jar"
        open
        disabled={false}
        onClose={() => undefined}
      />,
      "Change version",
      [["combobox", "Version"]],
    ],
  ])("holds the choices of %s while they apply", async (_case, dialog, action, choices) => {
    let applied: (answer: null) => void = () => undefined;
    fakeNativeSide(async (name) => {
      if (name === "preview_mod_updates") return { dependencies: [], manual: [] };
      if (name === "installed_mod_versions")
        return {
          installed: catalogueVersion("a"),
          versions: [{ ...catalogueVersion("a"), id: "a-v2", version_number: "2.0" }],
          recommended: "a-v2",
        };
      if (name === "apply_mod_updates") return new Promise((resolve) => (applied = resolve));
      return null;
    });
    render(dialog);
    const apply = screen.getByRole("button", { name: action });
    await waitFor(() => expect(apply).toBeEnabled());
    const controls = choices.map(([role, name]) => screen.getByRole(role, { name }));
    // A checkbox is a span that tells its state only to assistive technology.
    const held = () =>
      controls.map((control) => control.matches(":disabled, [aria-disabled='true']"));
    expect(held()).toEqual(choices.map(() => false));
    await act(async () => fireEvent.click(apply));
    expect(apply).toHaveTextContent("Applying…");
    expect(held()).toEqual(choices.map(() => true));
    await act(async () => applied(null));
  });
});
