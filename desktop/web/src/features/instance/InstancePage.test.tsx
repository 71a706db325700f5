import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderLauncher, sampleBridge } from "../../testing/launcherWindow";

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
});
