import { act, render, screen } from "@testing-library/react";
import { LauncherProvider } from "../../store/provider";
import { RequiredFilesDialog } from "./RequiredFilesDialog";
import { fakeNativeSide, nativeLauncher } from "../../testing/nativeSide";

describe("the required files of a modpack install", () => {
  afterEach(() => {
    delete window.__ORVANE__;
  });

  it("opens for the install's job and lists the files it waits for", async () => {
    let channel = 0;
    fakeNativeSide((name, args) => {
      if (name === "install_pack") {
        channel = (args.progress as { channel: number }).channel;
        return new Promise(() => undefined);
      }
      return Promise.resolve(null);
    });
    const launcher = nativeLauncher();
    launcher.packs.start({ source: { modrinth: "v" }, title: "Valley Life" });
    render(
      <LauncherProvider launcher={launcher}>
        <RequiredFilesDialog />
      </LauncherProvider>,
    );
    await act(async () => {
      window.__ORVANE__!.receive({
        channel,
        index: 0,
        message: {
          stage: "Waiting",
          phase: "files",
          overrides_total: 0,
          overrides_completed: 0,
          waiting_for_files: true,
          manual_files: [
            {
              id: "cf:1",
              name: "Leaves",
              filename: "leaves.jar",
              url: "https://x",
              verified: false,
            },
          ],
          completed: 0,
          total: 3,
          bytes: 0,
          total_bytes: 10,
          verified_bytes: 0,
        },
      });
    });
    act(() => launcher.setReviewKey("pack:p1"));
    expect(
      await screen.findByRole("dialog", { name: "Required files for Valley Life" }),
    ).toBeVisible();
    expect(screen.getByRole("button", { name: "Choose file for Leaves" })).toBeEnabled();
  });
});
