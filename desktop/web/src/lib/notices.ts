// What needs the player's attention, derived from the launcher's jobs and friend requests, and
// the queue of notices that the notification button previews one after the other.
import type { Job } from "../store/jobs";

export type Notice =
  | { kind: "failed" | "manual"; key: string; text: string; job: Job }
  | { kind: "friend"; key: string; text: string; player: { id: string; name: string } };

const INSTALL_KINDS = new Set(["install", "pack", "update"]);

export function noticesOf(
  jobs: readonly Job[],
  friendRequests: { account: string; players: readonly { id: string; name: string }[] } = {
    account: "",
    players: [],
  },
): Notice[] {
  const notices: Notice[] = [];
  for (const job of jobs) {
    if (!INSTALL_KINDS.has(job.kind)) continue;
    const missing = job.missingFiles ?? 0;
    if (job.state === "failed")
      notices.push({
        kind: "failed",
        key: `failed:${job.key}`,
        text: `${job.title} installation failed`,
        job,
      });
    else if (
      missing > 0 &&
      (job.state === "working" || (job.content !== undefined && job.state === "paused"))
    )
      notices.push({
        kind: "manual",
        key: `manual:${job.key}`,
        text: `${job.title} needs ${missing} manual download${missing === 1 ? "" : "s"}`,
        job,
      });
  }
  for (const player of friendRequests.players)
    notices.push({
      kind: "friend",
      key: `friend:${friendRequests.account}:${player.id}`,
      text: `${player.name} sent a friend request`,
      player,
    });
  return notices;
}

export const PREVIEW_MS = 5_500;

export interface PreviewQueue {
  /** The notice keys present at the last change. */
  seen: readonly string[];
  /** The keys still to be previewed, the first one shown now. */
  waiting: readonly string[];
}

/** The queue after the notice list changed; suppressed previews forget what was waiting. */
export function nextQueue(
  queue: PreviewQueue,
  keys: readonly string[],
  suppressed: boolean,
): PreviewQueue {
  if (suppressed) return { seen: keys, waiting: [] };
  const seen = new Set(queue.seen);
  const present = new Set(keys);
  const fresh = keys.filter((key) => !seen.has(key));
  const kept = queue.waiting.filter((key) => present.has(key));
  if (fresh.length === 0 && kept.length === queue.waiting.length)
    return { seen: keys, waiting: queue.waiting };
  return { seen: keys, waiting: [...kept, ...fresh] };
}
