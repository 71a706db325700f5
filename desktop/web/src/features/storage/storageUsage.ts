// The storage report outlives the panel: the last report received, and the one storage walk
// in flight, shared by every caller until it settles.
import * as commands from "../../bridge/commands";
import type { CleanupKind, StorageReport } from "../../bridge/records";

let lastReport: StorageReport | undefined;
let inFlight: Promise<StorageReport> | undefined;

export const heldReport = () => lastReport;

export function adoptCachedReport(report: StorageReport | null): StorageReport | undefined {
  if (report && !lastReport) lastReport = report;
  return lastReport;
}

/** Joins the storage walk in flight, or starts one. */
export function requestStorageUsage(): Promise<StorageReport> {
  inFlight ??= commands.storageUsage().then(
    (report) => {
      inFlight = undefined;
      lastReport = report;
      return report;
    },
    (error: unknown) => {
      inFlight = undefined;
      throw error;
    },
  );
  return inFlight;
}

export const CLEANUPS: Record<
  CleanupKind,
  { title: string; button: string; confirmTitle: string; confirmAction: string; item: string }
> = {
  archives: {
    title: "Cached modpack archives",
    button: "Clear all",
    confirmTitle: "Remove cached archives?",
    confirmAction: "Remove archives",
    item: "cached archive",
  },
  mods: {
    title: "Unused cached mods",
    button: "Clear",
    confirmTitle: "Clear unused cached mods?",
    confirmAction: "Clear mods",
    item: "unused cached mod",
  },
};

export const cleanupDescription = (kind: CleanupKind, bytes: string, count: number) =>
  `Free ${bytes} by removing ${count} ${CLEANUPS[kind].item}${count === 1 ? "" : "s"}.`;

export const moreRowsLabel = (more: number) =>
  `Show ${more} more ${more === 1 ? "element" : "elements"}`;
