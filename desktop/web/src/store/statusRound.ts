// Follows the statuses of a fixed set of instances: pushed events as they come, and a poll of
// every instance at a steady pace in case an event was missed. One poll runs at a time.
import * as commands from "../bridge/commands";
import { errorText } from "../bridge/errors";
import type { Status } from "../bridge/records";

export const STATUS_POLL_MS = 1500;

export interface StatusSink {
  apply: (pairs: [string, Status][]) => void;
  /** A full poll answered: any earlier failure is over. */
  answered: () => void;
  failed: (text: string) => void;
}

/** Starts following `ids`; returns the function that stops it. */
export function followStatuses(ids: string[], sink: StatusSink): () => void {
  let live = true;
  let polling = false;
  let unlisten: (() => void) | undefined;
  const poll = async () => {
    if (polling || !live) return;
    polling = true;
    try {
      const answers = await Promise.all(ids.map((id) => commands.status(id)));
      if (live) {
        sink.apply(ids.map((id, i) => [id, answers[i]!]));
        sink.answered();
      }
    } catch (error) {
      if (live) sink.failed(errorText(error));
    } finally {
      polling = false;
    }
  };
  commands
    .onLauncherStatus((event) => {
      if (live) sink.apply([[event.id, event.status]]);
    })
    .then(
      (remove) => {
        if (live) unlisten = remove;
        else remove();
      },
      (error: unknown) => {
        if (live) sink.failed(errorText(error));
      },
    )
    .finally(() => void poll());
  const interval = setInterval(() => void poll(), STATUS_POLL_MS);
  return () => {
    live = false;
    unlisten?.();
    clearInterval(interval);
  };
}
