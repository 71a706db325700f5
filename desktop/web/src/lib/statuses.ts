import type { Phase, Status } from "../bridge/records";

export type StatusMap = ReadonlyMap<string, Status>;

/**
 * Applies (id, status) pairs: a pair replaces the held status only when none is held or the
 * held one has a lower revision. Returns the same map when nothing changed.
 */
export function mergeStatuses(
  map: StatusMap,
  pairs: Iterable<readonly [string, Status]>,
): StatusMap {
  let next: Map<string, Status> | undefined;
  for (const [id, status] of pairs) {
    const held = (next ?? map).get(id);
    if (held && held.revision >= status.revision) continue;
    next ??= new Map(map);
    next.set(id, status);
  }
  return next ?? map;
}

/** Why an instance cannot be changed now, or undefined when it can. */
export function instanceBusyReason(
  phase: Phase | undefined,
  statusError: string,
  blockingJobTitle: string | undefined,
): string | undefined {
  if (statusError !== "") return "Instance status is unavailable. Checking again…";
  if (blockingJobTitle !== undefined) return `Task in progress: ${blockingJobTitle}`;
  switch (phase) {
    case "running":
    case "idle":
    case "ready":
    case "stopped":
    case "exited":
    case "failed":
      return undefined;
    case "stopping":
      return "Minecraft is stopping…";
    case "preparing":
      return "The launcher is preparing this instance.";
    case undefined:
      return "Checking instance status…";
    default:
      return "Instance status is unavailable.";
  }
}
