import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { StorageReport } from "../../bridge/records";
import { sampleBridge } from "../../testing/launcherWindow";
import { LauncherProvider } from "../../store/provider";
import { StoragePanel } from "./StoragePanel";

const GIB = 1024 ** 3;

function report(changes: Partial<StorageReport> = {}): StorageReport {
  return {
    root: "/home/player/.local/share/orvane",
    totalBytes: 10 * GIB,
    availableBytes: 100 * GIB,
    sharedSavingsBytes: 2 * GIB,
    categories: { Assets: 2 * GIB, Instances: 8 * GIB },
    instances: Array.from({ length: 7 }, (_, index) => ({
      id: `instance-${index}`,
      name: `World ${index}`,
      privateBytes: (7 - index) * GIB,
      sharedBytes: GIB,
    })),
    archives: { bytes: 512 * 1024 ** 2, candidates: ["packs/above-the-clouds.mrpack"] },
    mods: { bytes: 3 * 1024 ** 2, candidates: ["objects/ab", "objects/cd", "objects/ef"] },
    cleanupPaused: false,
    ...changes,
  };
}

/** A storage walk the test finishes when it likes. */
function heldWalks() {
  const pending: ((answer: StorageReport) => void)[] = [];
  return {
    handler: () => new Promise<StorageReport>((resolve) => pending.push(resolve)),
    finish: (answer: StorageReport) => act(async () => pending.shift()?.(answer)),
    get waiting() {
      return pending.length;
    },
  };
}

function renderPanels(count = 1) {
  return render(
    <LauncherProvider>
      {Array.from({ length: count }, (_, index) => (
        <StoragePanel key={index} />
      ))}
    </LauncherProvider>,
  );
}

afterEach(() => {
  cleanup();
  delete window.__ORVANE__;
});

describe("storage panel", () => {
  it("shares one storage walk between panels and folds the instances after five rows", async () => {
    const walks = heldWalks();
    const calls = sampleBridge({
      cached_storage_usage: () => null,
      storage_usage: walks.handler,
    });
    renderPanels(2);
    expect(await screen.findAllByText("Inspecting storage…")).not.toHaveLength(0);
    expect(calls("storage_usage")).toHaveLength(1);
    await walks.finish(report());
    const [first] = screen.getAllByRole("region", { name: "Storage usage" });
    expect(first).toHaveTextContent("Total used10 GiB");
    expect(within(first!).getAllByRole("row")).toHaveLength(1 + 5);
    fireEvent.click(within(first!).getByRole("button", { name: "Show 2 more elements" }));
    expect(within(first!).getAllByRole("row")).toHaveLength(1 + 7);
    expect(within(first!).getByRole("button", { name: "Show less" })).toBeInTheDocument();
  });

  it("cleans what it confirmed, says what was freed and reads the report again", async () => {
    const walks = heldWalks();
    const calls = sampleBridge({
      storage_usage: walks.handler,
      cleanup_storage: () => ({ removedBytes: 512 * 1024 ** 2, removedFiles: 1 }),
    });
    renderPanels();
    await act(async () => undefined);
    await walks.finish(report());
    fireEvent.click(await screen.findByRole("button", { name: "Clear all · 512 MiB" }));
    const confirm = await screen.findByRole("alertdialog");
    expect(confirm).toHaveTextContent("Remove cached archives?");
    expect(confirm).toHaveTextContent("Free 512 MiB by removing 1 cached archive.");
    fireEvent.click(within(confirm).getByRole("button", { name: "Remove archives" }));
    expect(await screen.findByText("Freed 512 MiB.")).toBeInTheDocument();
    expect(calls("cleanup_storage")[0]!.args).toEqual({
      kind: "archives",
      candidates: ["packs/above-the-clouds.mrpack"],
    });
    // The refresh after the cleanup.
    expect(walks.waiting).toBe(1);
    await walks.finish(report());
  });

  it("names the three cached mods, and shows no sizes while pack installs pause the judgement", async () => {
    const walks = heldWalks();
    sampleBridge({ storage_usage: walks.handler });
    renderPanels();
    await act(async () => undefined);
    await walks.finish(report());
    fireEvent.click(await screen.findByRole("button", { name: "Clear · 3 MiB" }));
    expect(await screen.findByRole("alertdialog")).toHaveTextContent(
      "Free 3 MiB by removing 3 unused cached mods.",
    );
    cleanup();

    renderPanels();
    await act(async () => undefined);
    await walks.finish(report({ cleanupPaused: true }));
    expect(
      await screen.findByText(
        "Finish or remove pending pack installations to check for unused files.",
      ),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Clear all" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Clear" })).toBeEnabled();
  });

  it("keeps the last report under a failed refresh, and tries again on request", async () => {
    const walks = heldWalks();
    let fail = true;
    sampleBridge({
      storage_usage: () =>
        fail ? Promise.reject("Wait for downloads and installations to finish") : walks.handler(),
    });
    renderPanels();
    const status = await waitFor(() => {
      const shown = document.querySelector<HTMLElement>(".storage-status .sr-only");
      expect(shown).toHaveTextContent("Wait for downloads and installations to finish");
      return shown!;
    });
    // The report of an earlier panel is still shown.
    expect(screen.getByRole("region", { name: "Storage usage" })).toHaveTextContent(
      "Total used10 GiB",
    );
    fail = false;
    fireEvent.click(within(status).getByRole("button", { name: "Try again" }));
    await walks.finish(report({ totalBytes: 11 * GIB }));
    expect(screen.getByRole("region", { name: "Storage usage" })).toHaveTextContent(
      "Total used11 GiB",
    );
  });
});
