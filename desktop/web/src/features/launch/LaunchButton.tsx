import { MenuPanel } from "../../ui/menus";
import { Menu } from "@base-ui/react/menu";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Instance } from "../../bridge/records";
import { useOpenSettings } from "../settings/settingsContext";
import { launchState } from "../../lib/launch";
import { useAuth, useLauncher, useLauncherActions } from "../../store/provider";
import { CrossfadeText } from "../../ui/display";
import { errorToast } from "../../ui/feedback";
import { ActionIcon, LineGlyph } from "../../ui/icons";
import { launchClick, type LaunchDeps } from "./launchAction";

const accountChanged = () => window.dispatchEvent(new Event("orvane-account-changed"));

export function useLaunchDeps(): LaunchDeps {
  const launcher = useLauncherActions();
  const openSettings = useOpenSettings();
  return {
    now: Date.now,
    waitForSwitch: () => launcher.auth.waitForSwitch(),
    openSettings,
    runJob: (kind, key, title, task, instanceId, options) =>
      launcher.runJob(kind, key, title, task, instanceId, options),
    prepare: commands.prepare,
    stop: commands.stop,
    openLogWindow: commands.openLogWindow,
    accountChanged,
  };
}

export function useLaunchState(instanceId: string, recent: boolean) {
  const phase = useLauncher((data) => data.statuses.get(instanceId)?.phase);
  const jobKeys = useLauncher((data) =>
    data.jobs
      .filter((job) => job.instanceId === instanceId && job.state === "working")
      .map((job) => job.key),
  );
  const account = useAuth((data) => ({
    hasAccount: !!data.session?.account,
    restoring: data.restoring,
    switching: data.switching !== null,
  }));
  return launchState({ id: instanceId, phase, jobKeys, recent, ...account });
}

const StopIcon = () => (
  <svg className="launch-stop-icon" width="14" height="14" viewBox="0 0 24 24" aria-hidden="true">
    <rect x="5" y="5" width="14" height="14" rx="2" fill="currentColor" />
  </svg>
);

export function LaunchButton({
  instance,
  recent,
  beforeLaunch,
  disabled = false,
  withMenu = false,
}: {
  instance: Pick<Instance, "id" | "name">;
  recent?: string;
  beforeLaunch?: () => Promise<void>;
  disabled?: boolean;
  withMenu?: boolean;
}) {
  const native = useLauncher((data) => data.native);
  const state = useLaunchState(instance.id, recent !== undefined);
  const deps = useLaunchDeps();
  const click = (options: { logWindow?: boolean; repair?: boolean } = {}) =>
    void launchClick(deps, {
      instance,
      state,
      ...(recent !== undefined ? { recent } : {}),
      ...(beforeLaunch ? { beforeLaunch } : {}),
      ...options,
    });
  const compactable = state.label === "Play" || state.label === "Stop";
  // Unavailable while the game starts, stops or runs from another entry: the press that made it
  // so leaves the focus here, where the keyboard was, so it is refused rather than disabled.
  const unavailable = !native || state.busy || state.heldByRecent || disabled;
  const button = (
    <button
      type="button"
      className="quick-play-button launch-button"
      data-running={state.stopIcon}
      data-compactable={compactable ? "" : undefined}
      aria-label={`${state.label} ${instance.name}`}
      aria-haspopup={state.needsSignIn && !state.heldByRecent ? "dialog" : undefined}
      aria-disabled={unavailable || undefined}
      onClick={() => {
        if (!unavailable) click();
      }}
    >
      <CrossfadeText value={state.label}>
        {state.noIcon ? null : state.stopIcon ? <StopIcon /> : <ActionIcon name="play" />}
        <span className="launch-label">{state.label}</span>
      </CrossfadeText>
    </button>
  );
  if (!withMenu) return button;
  const optionDisabled = disabled || state.busy || state.running;
  return (
    <div className="launch-split" data-running={state.stopIcon}>
      {button}
      <Menu.Root>
        <Menu.Trigger
          className="quick-play-button launch-options-trigger"
          aria-label={`Launch options for ${instance.name}`}
          disabled={!native}
        >
          <LineGlyph d="m4 6 4 4 4-4" size={16} weight={1.6} />
        </Menu.Trigger>
        <MenuPanel align="end" className="launch-options-menu">
          <Menu.Item
            className="menu-item"
            disabled={optionDisabled}
            onClick={() => click({ logWindow: true })}
          >
            <ActionIcon name="terminal" />
            Launch with log window
          </Menu.Item>
          <Menu.Item
            className="menu-item"
            onClick={() =>
              commands
                .openLogWindow(instance.id)
                .catch((error: unknown) => errorToast("Couldn’t open logs", errorText(error)))
            }
          >
            <ActionIcon name="terminal" />
            Open log window
          </Menu.Item>
          <Menu.Separator className="menu-separator" />
          <Menu.Item
            className="menu-item"
            disabled={optionDisabled}
            onClick={() => click({ repair: true })}
          >
            <ActionIcon name="verify" />
            Repair and launch
          </Menu.Item>
        </MenuPanel>
      </Menu.Root>
    </div>
  );
}

/** The launch progress line under the instance page's heading. */
export function LaunchStateLine({
  phase,
  progress,
}: {
  phase?: string;
  progress?: { label: string; completed: number; total?: number | null } | null;
}) {
  const active = phase === "preparing" || phase === "failed";
  const text =
    phase === "failed"
      ? "Launch failed"
      : phase === "preparing"
        ? progress?.label || "Preparing…"
        : "";
  const total = progress?.total ?? 0;
  return (
    <div className="instance-launch-state" data-active={active} data-error={phase === "failed"}>
      <span role="status">
        <CrossfadeText value={text}>{text || "\u00a0"}</CrossfadeText>
      </span>
      <progress
        aria-label="Launch progress"
        hidden={phase !== "preparing"}
        {...(total ? { max: total, value: Math.min(progress?.completed ?? 0, total) } : {})}
      />
    </div>
  );
}
