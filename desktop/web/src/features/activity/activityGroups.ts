// Which rows the activity view shows under each of its headings.
import type { Instance, Status } from "../../bridge/records";
import { unfinishedInstalls, type PackInstall } from "../../lib/packInstalls";
import type { Job } from "../../store/jobs";
import { PACK_JOB_PREFIX } from "../../store/launcher";

export interface ActivityGroups {
  downloads: PackInstall[];
  tasks: Job[];
  instances: Instance[];
  completed: Job[];
}

/** Unfinished installs, running tasks other than a launch or stop the instance row already
 * shows, the instances whose game is not idle, and the finished tasks; newest task first. */
export function activityGroups(
  packs: readonly PackInstall[],
  jobs: readonly Job[],
  instances: readonly Instance[],
  statuses: ReadonlyMap<string, Status>,
): ActivityGroups {
  const rows = [...jobs]
    .reverse()
    .filter((job) => !(job.key.startsWith(PACK_JOB_PREFIX) && job.state !== "done"));
  const phase = (job: Job) =>
    job.instanceId !== undefined ? statuses.get(job.instanceId)?.phase : undefined;
  return {
    downloads: unfinishedInstalls(packs),
    tasks: rows.filter(
      (job) =>
        job.state !== "done" &&
        !(
          job.state === "working" &&
          (((job.kind === "launch" || job.kind === "prepare") && phase(job) === "preparing") ||
            (job.kind === "stop" && phase(job) === "stopping"))
        ),
    ),
    instances: instances.filter((instance) => {
      const status = statuses.get(instance.id);
      return status !== undefined && status.phase !== "idle";
    }),
    completed: rows.filter((job) => job.state === "done"),
  };
}
