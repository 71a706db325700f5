// Which installed mods have updates: a background review shared by every panel through one cache,
// and the texts of version choices.
import { useEffect, useState } from "react";
import * as commands from "../bridge/commands";
import type { ModUpdateReview, VersionRecord } from "../bridge/records";
import { ExpiringCache } from "./expiringCache";
import { PeriodicTask } from "./periodicTask";
import { labelForm, versionName } from "./tags";
import { onContentChanged } from "./contentEvents";

const reviews = new ExpiringCache<string, ModUpdateReview>(
  (review) => (review.incomplete ? 60_000 : 900_000),
  24,
);

/**
 * The latest review of an instance's mods while `enabled`: checked again 15 min after a complete
 * review, 60 s after an incomplete one or a failure, and at once after every content change.
 */
export function useModUpdateReview(
  id: string,
  instanceKey: string,
  enabled: boolean,
): ModUpdateReview | undefined {
  const [shown, setShown] = useState<{ id: string; review: ModUpdateReview } | undefined>();
  useEffect(() => {
    if (!enabled) return;
    let generation = 0;
    let cacheKey: string | undefined;
    const pass = async (isAlive: () => boolean) => {
      const started = generation;
      const current = () => isAlive() && generation === started;
      const stamp = await commands.contentMembershipStamp(id, "mod");
      if (!current()) return false;
      const key = JSON.stringify([id, instanceKey, stamp]);
      if (key !== cacheKey) {
        cacheKey = key;
        const cached = reviews.peek(key);
        setShown(cached ? { id, review: cached } : undefined);
      }
      const review = await reviews.get(key, () => commands.checkModUpdates(id));
      if (!current()) return false;
      setShown({ id, review });
      return !review.incomplete;
    };
    // A failed call is a failed pass, asked again after the failure delay; the review shown
    // stays as it was.
    const task = new PeriodicTask((isAlive) => pass(isAlive).catch(() => false), 900_000, 60_000);
    const stopListening = onContentChanged((changedId) => {
      if (changedId !== id) return;
      if (cacheKey) reviews.delete(cacheKey);
      cacheKey = undefined;
      generation += 1;
      setShown(undefined);
      void task.refresh();
    });
    return () => {
      task.stop();
      stopListening();
    };
  }, [id, instanceKey, enabled]);
  return enabled && shown?.id === id ? shown.review : undefined;
}

export const versionChoiceLabel = (version: VersionRecord) =>
  `${versionName(version, "instance")} · ${labelForm(version.version_type ?? "release")}`;

export interface HighlightPart {
  text: string;
  changed: boolean;
}

const RUNS = /\d+(?:\.\d+)*/g;

function numberRuns(label: string): { text: string; number: boolean; key: string }[] {
  const runs: { text: string; number: boolean; key: string }[] = [];
  let last = 0;
  for (const match of label.matchAll(RUNS)) {
    if (match.index > last)
      runs.push({ text: label.slice(last, match.index), number: false, key: "" });
    const before = label.slice(0, match.index);
    const word = /([A-Za-z]+)[^A-Za-z]*$/.exec(before)?.[1]?.toLowerCase() ?? "";
    runs.push({ text: match[0], number: true, key: word });
    last = match.index + match[0].length;
  }
  if (last < label.length) runs.push({ text: label.slice(last), number: false, key: "" });
  return runs;
}

/** The target label split into parts, the number parts that differ from the installed one marked. */
export function versionHighlight(
  installed: string | null | undefined,
  target: string,
): HighlightPart[] {
  if (!installed || installed === target) return [{ text: target, changed: false }];
  const queues = new Map<string, string[]>();
  for (const run of numberRuns(installed))
    if (run.number) queues.set(run.key, [...(queues.get(run.key) ?? []), run.text]);
  const parts: HighlightPart[] = [];
  for (const run of numberRuns(target)) {
    if (!run.number) {
      parts.push({ text: run.text, changed: false });
      continue;
    }
    const old = queues.get(run.key)?.shift()?.split(".");
    run.text.split(".").forEach((piece, index) => {
      if (index > 0) parts.push({ text: ".", changed: false });
      parts.push({ text: piece, changed: old?.[index] !== piece });
    });
  }
  return parts;
}
