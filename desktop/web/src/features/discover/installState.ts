// What a result row and the project page offer for one hit: whether it is installed, still
// being checked, installing now, and whether an install can be started.
import type { Instance } from "../../bridge/records";
import { membersOf, type CatalogueHit, type Kind } from "../../lib/catalogue";
import type { MembershipAnswer } from "../../lib/membership";
import type { Job } from "../../store/jobs";

export interface InstallState {
  installed: boolean;
  checking: boolean;
  working: boolean;
  install?: (() => void) | undefined;
}

const INSTALL_JOBS: readonly Job["kind"][] = ["install", "pack", "update"];

/** Mods need a loader: a vanilla instance's page offers no install of a mod. */
export function hitInstallState(
  hit: CatalogueHit,
  {
    kind,
    instance,
    membership,
    jobs,
    install,
  }: {
    kind: Kind;
    instance: Instance | undefined;
    membership: MembershipAnswer;
    jobs: readonly Job[];
    install: () => void;
  },
): InstallState {
  const vanillaMods = kind === "mod" && instance?.loader.kind === "vanilla";
  return {
    checking: membership.loading,
    installed:
      kind !== "modpack" &&
      membersOf(hit).some((member) => membership.projects.has(member.project_id)),
    working: jobs.some(
      (job) =>
        job.state === "working" &&
        job.title === hit.title &&
        INSTALL_JOBS.includes(job.kind) &&
        (!instance || job.instanceId === instance.id),
    ),
    install: vanillaMods ? undefined : install,
  };
}
