// What the Play control of an instance says and allows, from its status, jobs and account.
import type { Phase } from "../bridge/records";

export interface LaunchInputs {
  id: string;
  phase: Phase | undefined;
  jobKeys: readonly string[];
  recent: boolean;
  hasAccount: boolean;
  restoring: boolean;
  switching: boolean;
}

export type LaunchLabel = "Play" | "Stopping…" | "Stop" | "Starting…" | "Sign in";

export interface LaunchState {
  running: boolean;
  starting: boolean;
  stopping: boolean;
  busy: boolean;
  heldByRecent: boolean;
  needsSignIn: boolean;
  label: LaunchLabel;
  stopIcon: boolean;
  noIcon: boolean;
}

/** `jobKeys` are the keys of the instance's working jobs, the first being the active one. */
export function launchState(input: LaunchInputs): LaunchState {
  const running = input.phase === "running" || input.phase === "stopping";
  const active = input.jobKeys[0];
  const starting = !running && (input.phase === "preparing" || active === `launch:${input.id}`);
  const stopping = input.phase === "stopping" || active === `stop:${input.id}`;
  const busy = stopping || starting || (!running && active !== undefined);
  const heldByRecent = input.recent && (running || busy);
  const needsSignIn = !input.hasAccount && !input.restoring && !input.switching && !running;
  const label: LaunchLabel = heldByRecent
    ? "Play"
    : running && stopping
      ? "Stopping…"
      : running
        ? "Stop"
        : starting
          ? "Starting…"
          : needsSignIn
            ? "Sign in"
            : "Play";
  return {
    running,
    starting,
    stopping,
    busy,
    heldByRecent,
    needsSignIn,
    label,
    stopIcon: running && !input.recent,
    noIcon: !input.recent && (starting || stopping),
  };
}

/** Busy in the sense of the instance menus: a working job, or a running or preparing game. */
export function instanceMenuBusy(phase: Phase | undefined, hasWorkingJob: boolean): boolean {
  return hasWorkingJob || phase === "running" || phase === "stopping" || phase === "preparing";
}
