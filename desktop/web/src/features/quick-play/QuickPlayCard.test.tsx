import { render } from "@testing-library/react";
import { useLayoutEffect } from "react";
import type { ServerStatus } from "../../bridge/records";
import { serverStatusCache } from "../../lib/quickPlay";
import { LauncherProvider } from "../../store/provider";
import { QuickPlayCard, type QuickPlayEntry } from "./QuickPlayCard";

const server = (id: string, name: string): QuickPlayEntry => ({
  id,
  recentServerId: id,
  name,
  badge: "server",
  description: "",
});

const status = (players: number): ServerStatus => ({
  available: true,
  players,
  maximum: 100,
  description: `${players} playing`,
  checked_at: 1,
});

describe("a server card whose entry changes", () => {
  it.each([
    ["one not seen yet", undefined, ["One: 12 of 100 players, 12 playing", "Two: none, "]],
    [
      "one seen before",
      status(30),
      ["One: 12 of 100 players, 12 playing", "Two: 30 of 100 players, 30 playing"],
    ],
  ])("for %s shows only the status of its own server", (seen, cached, expected) => {
    serverStatusCache.set(`one-${seen}`, status(12));
    if (cached) serverStatusCache.set(`two-${seen}`, cached);
    const drawn: string[] = [];
    // Reads every picture of the card that is committed, before any of its effects runs.
    function Drawn({ entry }: { entry: QuickPlayEntry }) {
      useLayoutEffect(() => {
        const pill = document.querySelector(".server-count")?.getAttribute("title") ?? "none";
        const motd = document.querySelector(".server-motd")?.getAttribute("title");
        drawn.push(`${entry.name}: ${pill}, ${motd}`);
      });
      return <QuickPlayCard entry={entry} action={null} />;
    }
    const { rerender } = render(
      <LauncherProvider>
        <Drawn entry={server(`one-${seen}`, "One")} />
      </LauncherProvider>,
    );
    rerender(
      <LauncherProvider>
        <Drawn entry={server(`two-${seen}`, "Two")} />
      </LauncherProvider>,
    );
    expect(drawn).toEqual(expected);
  });
});
