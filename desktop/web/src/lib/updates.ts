// The self-update's words: phase labels, status messages and what must finish before a restart.
import type { Instance, UpdateView } from "../bridge/records";
import type { StatusMap } from "./statuses";

type UpdatePhase = UpdateView["phase"];

export function phaseLabel(phase: UpdatePhase | undefined): string | undefined {
  switch (phase) {
    case "available":
      return "Update available";
    case "downloading":
      return "Downloading update";
    case "ready":
      return "Update ready";
    case "installing":
      return "Restarting…";
    default:
      return undefined;
  }
}

export function statusMessage(view: UpdateView | undefined, native: boolean): string {
  if (!native) return "Updates are available in the desktop app.";
  if (!view) return "Loading update status…";
  const version = view.version ?? "";
  switch (view.phase) {
    case "disabled":
      return "Automatic updates are not enabled for this development build.";
    case "current":
      return "You’re up to date.";
    case "available":
      return `Project Orvane ${version} is available to download.`;
    case "checking":
      return "Checking for updates…";
    case "downloading":
      return `Downloading Project Orvane ${version}…`;
    case "ready":
      return `Project Orvane ${version} is ready to install.`;
    case "installing":
      return "Installing the update and restarting…";
    case "error":
      return "Couldn’t get the latest update. We’ll try again automatically.";
  }
}

/** Whether the update preferences (channel, automatic downloads) mean anything: not in a build
 * whose self-update is disabled, where no channel is ever asked and nothing is downloaded. */
export function updatePreferencesApply(view: UpdateView | undefined): boolean {
  return view?.phase !== "disabled";
}

export interface WorkingJob {
  key: string;
  title: string;
  state: string;
}

/** What must finish before the launcher can restart to update, or undefined. */
export function restartBlocker(
  instances: readonly Pick<Instance, "id" | "name">[],
  statuses: StatusMap,
  jobs: readonly WorkingJob[],
): string | undefined {
  for (const instance of instances) {
    const phase = statuses.get(instance.id)?.phase;
    if (phase === "running") return `Close Minecraft in ${instance.name} to restart and update.`;
    if (phase === "preparing") return `${instance.name} is preparing to launch.`;
    if (phase === "stopping") return `Waiting for ${instance.name} to close.`;
  }
  const job = jobs.find((held) => held.state === "working");
  if (!job) return undefined;
  const kind = job.key.split(":")[0];
  if (kind === "pack") return `Pause the installation of ${job.title} or let it finish to update.`;
  if (kind === "stop") return `Waiting for ${job.title} to close.`;
  if (kind === "launch") return `${job.title} is preparing to launch.`;
  if (kind === "prepare") return `Verifying game files for ${job.title}.`;
  return `Installing ${job.title}. You can restart when it finishes.`;
}
