// What a press of the Play control does: wait for an account switch, send the player to
// sign-in, or run the launch or stop as a job.
import type { PrepareRequest } from "../../bridge/commands";
import type { LaunchState } from "../../lib/launch";
import type { JobKind, JobOptions } from "../../store/jobs";

export interface LaunchDeps {
  now: () => number;
  waitForSwitch: () => Promise<boolean> | true;
  openSettings: () => void;
  runJob: (
    kind: JobKind,
    key: string,
    title: string,
    task: () => Promise<number>,
    instanceId: string,
    options: JobOptions,
  ) => Promise<unknown>;
  prepare: (request: PrepareRequest) => Promise<unknown>;
  stop: (id: string) => Promise<unknown>;
  openLogWindow: (id: string) => Promise<unknown>;
  accountChanged: () => void;
}

export interface LaunchRequest {
  instance: { id: string; name: string };
  recent?: string;
  state: Pick<LaunchState, "heldByRecent" | "running" | "needsSignIn">;
  beforeLaunch?: () => Promise<void>;
  logWindow?: boolean;
  repair?: boolean;
}

export async function launchClick(deps: LaunchDeps, request: LaunchRequest): Promise<void> {
  const clickedAt = deps.now();
  const { instance, state } = request;
  if (state.heldByRecent) return;
  if (!state.running && !(await deps.waitForSwitch())) return;
  if (state.needsSignIn) {
    deps.openSettings();
    return;
  }
  if (state.running) {
    await deps.runJob(
      "stop",
      `stop:${instance.id}`,
      instance.name,
      async () => {
        await deps.stop(instance.id);
        return 0;
      },
      instance.id,
      { success: "Stop requested.", failureTitle: `Couldn’t stop ${instance.name}` },
    );
    return;
  }
  await launchJob(deps, request, clickedAt);
}

/** The Play entry of the instance menus: it only starts, without before-launch hook or options,
 * and asks whether sign-in is needed once a pending account switch has ended. */
export async function menuPlayClick(
  deps: LaunchDeps,
  request: {
    instance: { id: string; name: string } | undefined;
    recent?: string;
    disabled: boolean;
    needsSignIn: () => boolean;
  },
): Promise<void> {
  const clickedAt = deps.now();
  const { instance } = request;
  if (!instance || request.disabled) return;
  if (!(await deps.waitForSwitch())) return;
  if (request.needsSignIn()) {
    deps.openSettings();
    return;
  }
  await launchJob(
    deps,
    { instance, ...(request.recent !== undefined ? { recent: request.recent } : {}) },
    clickedAt,
  );
}

/** Runs the launch job: the before-launch hook, the log window and the repair when asked, then
 * the launch, rereading the account whatever the outcome. */
function launchJob(
  deps: LaunchDeps,
  request: Omit<LaunchRequest, "state">,
  clickedAt: number,
): Promise<unknown> {
  const { instance } = request;
  return deps.runJob(
    "launch",
    `launch:${instance.id}`,
    instance.name,
    async () => {
      try {
        await request.beforeLaunch?.();
        if (request.logWindow) await deps.openLogWindow(instance.id);
        if (request.repair) await deps.prepare({ id: instance.id, launch: false });
        await deps.prepare({
          id: instance.id,
          launch: true,
          ...(request.recent !== undefined ? { recent: request.recent } : {}),
          clickedAt,
        });
      } finally {
        deps.accountChanged();
      }
      return 0;
    },
    instance.id,
    { success: "Minecraft launched.", failureTitle: `Couldn’t launch ${instance.name}` },
  );
}
