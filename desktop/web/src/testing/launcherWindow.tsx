// The whole launcher window over the design preview's sample launcher, for tests of what the
// player sees across views.
import { act, render, screen } from "@testing-library/react";
import { RouterProvider } from "@tanstack/react-router";
import { createLauncherRouter } from "../app/routes";
import type { Phase } from "../bridge/records";
import { installPreviewBridge } from "../preview/fakeBridge";
import { LauncherProvider } from "../store/provider";
import { ToastHost } from "../ui/feedback";
// Scripts that the window fetches by itself once it has drawn, with no player action. Loaded
// here beforehand, they are never still being fetched when a case that ended sooner tears its
// document down.
import "../features/groups/boardDrag";
import "../features/skins/skinRenderer";

type Handler = (args: Record<string, unknown>) => unknown;

export interface BridgeCall {
  name: string;
  args: Record<string, unknown>;
}

/** Puts the sample launcher behind the bridge, with the named commands answered by the test's
 * handlers instead. Returns the calls of one command so far, in order. */
export function sampleBridge(
  overrides: Record<string, Handler> = {},
): (name: string) => BridgeCall[] {
  installPreviewBridge("full");
  const bridge = window.__ORVANE__!;
  const sample = bridge.invoke.bind(bridge);
  const calls: BridgeCall[] = [];
  bridge.invoke = async (name, args) => {
    calls.push({ name, args });
    const handler = overrides[name];
    return handler ? handler(args) : sample(name, args);
  };
  return (name) => calls.filter((call) => call.name === name);
}

/** Renders the launcher window at `route`, such as "/" or "/settings", with its toasts. */
export function renderLauncher(route = "/") {
  window.history.replaceState(null, "", `/index.html#${route}`);
  return render(
    <LauncherProvider>
      <RouterProvider router={createLauncherRouter()} />
      <ToastHost />
    </LauncherProvider>,
  );
}

/** Sends the status event the native side pushes when an instance's game changes phase. */
export function announcePhase(id: string, phase: Phase, revision: number) {
  act(() =>
    window.__ORVANE__?.receive({
      event: "launcher-status",
      payload: {
        id,
        status: { revision, log_session: 1, playtime_seconds: 0, has_played: true, phase },
      },
    }),
  );
}

/** The open button of the home tile that shows `name`. */
export function tileButton(name: string): HTMLElement {
  const tile = screen
    .getAllByRole("button")
    .find(
      (button) =>
        button.classList.contains("instance-tile-open") && button.textContent?.includes(name),
    );
  if (!tile) throw new Error(`No tile ${name}`);
  return tile;
}

/** A release of the catalogue's project `project` for the sample instances' game, as the
 * catalogue lists its versions. */
export const catalogueVersion = (project: string) => ({
  id: `${project}-v1`,
  project_id: project,
  name: "1.0",
  version_number: "1.0",
  version_type: "release",
  game_versions: ["1.8.9"],
  loaders: ["forge"],
  dependencies: [],
  date_published: "2024-01-01T00:00:00Z",
  downloads: 1,
  files: [],
});
