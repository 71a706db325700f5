import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { sampleInstance } from "../../preview/builders";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

const dialog = () => screen.queryByRole("dialog", { name: "Create an instance" });

const opener = () => screen.getByRole("button", { name: "Create an instance" });

async function openCreate() {
  await userEvent.click(await screen.findByRole("button", { name: "Create an instance" }));
  // The window's engine does not focus a clicked button: the dialog cannot count on it.
  (document.activeElement as HTMLElement | null)?.blur();
  return within(await screen.findByRole("dialog", { name: "Create an instance" }));
}

describe("creating an instance", () => {
  afterEach(() => {
    cleanup();
    delete window.__ORVANE__;
  });

  it("closes an untouched draft at once, back to its opener, and asks before discarding a named one", async () => {
    sampleBridge();
    renderLauncher("/");
    await openCreate();
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(dialog()).toBe(null));
    expect(screen.queryByText("Discard this instance draft?")).toBe(null);
    await waitFor(() => expect(document.activeElement).toBe(opener()));

    const form = await openCreate();
    await userEvent.type(form.getByRole("textbox", { name: "Instance name" }), "Survival");
    await userEvent.keyboard("{Escape}");
    const confirm = within(await screen.findByRole("alertdialog"));
    expect(confirm.getByText("Your new instance hasn’t been created.")).toBeTruthy();
    await userEvent.click(confirm.getByRole("button", { name: "Keep editing" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBe(null));
    expect(dialog()).not.toBe(null);
  });

  it("sends the trimmed name with the newest release and opens the new instance's settings, focused on its heading", async () => {
    const created = sampleInstance("new-1", "Hardcore", "1.21.4", "vanilla");
    const calls = sampleBridge({ create_instance: () => created });
    renderLauncher("/");
    const form = await openCreate();
    const name = form.getByRole("textbox", { name: "Instance name" });
    const submit = form.getByRole("button", { name: "Create instance" });
    await userEvent.type(name, "   ");
    expect(submit).toHaveProperty("disabled", true);
    await userEvent.type(name, "Hardcore  ");
    await waitFor(() => expect(submit).toHaveProperty("disabled", false));
    await userEvent.click(submit);
    await waitFor(() => expect(dialog()).toBe(null));
    expect(calls("create_instance").map((call) => call.args)).toEqual([
      { name: "Hardcore", gameVersion: "1.21.4" },
    ]);
    const heading = await screen.findByRole("heading", { name: "Hardcore", level: 1 });
    expect(window.location.hash).toContain("tab=settings");
    await waitFor(() => expect(document.activeElement).toBe(heading));
  });
});
