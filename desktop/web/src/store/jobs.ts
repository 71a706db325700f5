import type { ContentInstallRequest } from "../bridge/commands";
import type { ManualDownload } from "../bridge/records";

export type JobKind = "launch" | "stop" | "prepare" | "install" | "pack" | "update";
export type JobState = "working" | "paused" | "done" | "failed";

export interface Job {
  key: string;
  kind: JobKind;
  title: string;
  instanceId?: string;
  projectIcon?: string;
  content?: ContentInstallRequest;
  state: JobState;
  message: string;
  manualFiles?: ManualDownload[];
  missingFiles?: number;
}

export interface JobOptions {
  success?: string;
  failureTitle?: string;
  projectIcon?: string;
  content?: ContentInstallRequest;
}

/** The done message of a job that resolved to a count or an instance record. */
/** The first task that works on the instance now, if any. */
export const workingJobOf = (jobs: readonly Job[], instanceId: string) =>
  jobs.find((job) => job.instanceId === instanceId && job.state === "working");

export function doneMessage(result: unknown, success: string | undefined): string {
  if (success !== undefined) return success;
  if (typeof result === "number") return `${result} new mods installed, including dependencies.`;
  return `Created ${(result as { name: string }).name}.`;
}

export const contentJobKey = (request: ContentInstallRequest) =>
  `${request.curseforge ? "curseforge" : "modrinth"}:${request.id}:${request.version}`;
