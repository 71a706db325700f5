import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { holdAnimations } from "../../testing/animations";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

const PAGE = "#/instances/0b8f6f0e-2?tab=settings";

describe("the instance settings editor", () => {
  afterEach(() => {
    cleanup();
    localStorage.clear();
    delete window.__ORVANE__;
  });

  it("shows a failed file dialog in its error line", async () => {
    sampleBridge({
      "shell.open_dialog": () => Promise.reject("The file chooser is unavailable"),
    });
    const rejections = vi.fn();
    process.on("unhandledRejection", rejections);
    try {
      renderLauncher("/instances/0b8f6f0e-2?tab=settings");
      const browse = await screen.findAllByRole("button", { name: "Browse…" });
      fireEvent.click(browse.at(-1)!);
      expect(await screen.findByText("The file chooser is unavailable")).toBeInTheDocument();
      await waitFor(() =>
        expect(screen.getAllByRole("button", { name: "Browse…" }).at(-1)).toBeEnabled(),
      );
      expect(rejections).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", rejections);
    }
  });

  it.each([
    { answer: "Discard changes", route: "#/discover" },
    { answer: "Keep editing", route: PAGE },
  ])(
    "answers $answer to leaving with unsaved edits once its dialog has closed",
    async ({ answer, route }) => {
      sampleBridge();
      renderLauncher(PAGE.slice(1));
      const name = await screen.findByRole("textbox", { name: "Name" });
      fireEvent.change(name, { target: { value: "Renamed" } });
      fireEvent.click(screen.getByRole("link", { name: "Discover" }));
      const confirm = await screen.findByRole("alertdialog", { name: "Leave without saving?" });
      const fade = holdAnimations();
      try {
        fireEvent.click(within(confirm).getByRole("button", { name: answer }));
        await waitFor(() => expect(confirm).toHaveAttribute("data-ending-style"));
        // Nothing moves under the dialog while it fades.
        expect(window.location.hash).toBe(PAGE);
        expect(screen.getByRole("heading", { name: "Survival" })).toBeVisible();
      } finally {
        fade.finish();
      }
      await waitFor(() => expect(document.querySelector(".confirm-backdrop")).toBeNull());
      await waitFor(() => expect(window.location.hash).toBe(route));
      if (route === PAGE)
        expect(screen.getByRole("textbox", { name: "Name" })).toHaveValue("Renamed");
    },
  );
});
