// The storage panel's state: the report shown, its periodic refresh while the panel is open, and
// a cleanup from its confirmation to the report that follows it.
import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { CleanupKind, StorageReport } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { formatBytes } from "../../lib/format";
import { PeriodicTask } from "../../lib/periodicTask";
import { adoptCachedReport, heldReport, requestStorageUsage } from "./storageUsage";

export interface Confirming {
  kind: CleanupKind;
  bytes: number;
  candidates: string[];
}

const REFRESH_MS = 60_000;
const RETRY_MS = 10_000;

export function useStorageReport() {
  const native = isNative();
  const [report, setReport] = useState<StorageReport | undefined>(heldReport);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [confirming, setConfirming] = useState<Confirming | undefined>();
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [notice, setNotice] = useState("");
  const [cleaning, setCleaning] = useState(false);
  // Answers are applied only while no later refresh or cleanup has started since.
  const generation = useRef(0);
  const cleaningRef = useRef(false);
  const task = useRef<PeriodicTask | undefined>(undefined);

  const refresh = async (isAlive: () => boolean = () => true): Promise<boolean> => {
    if (cleaningRef.current) return false;
    const held = ++generation.current;
    const current = () => isAlive() && held === generation.current;
    setBusy(true);
    setError("");
    try {
      const fresh = await requestStorageUsage();
      if (current()) setReport(fresh);
      return true;
    } catch (failure) {
      if (current()) setError(errorText(failure));
      return false;
    } finally {
      if (current()) setBusy(false);
    }
  };
  const refreshRef = useRef(refresh);
  refreshRef.current = refresh;

  useEffect(() => {
    if (!native) return;
    let live = true;
    if (!heldReport())
      commands.cachedStorageUsage().then(
        (cached) => {
          const adopted = adoptCachedReport(cached);
          if (live && adopted) setReport((shown) => shown ?? adopted);
        },
        () => undefined,
      );
    const periodic = new PeriodicTask(
      (isAlive) => refreshRef.current(() => live && isAlive()),
      REFRESH_MS,
      RETRY_MS,
    );
    task.current = periodic;
    let unlisten: (() => void) | undefined;
    void commands
      .onDownloadCacheCleaned(() => void periodic.refresh())
      .then(
        (stop) => (live ? (unlisten = stop) : stop()),
        () => undefined,
      );
    return () => {
      live = false;
      periodic.stop();
      unlisten?.();
      generation.current += 1;
    };
  }, [native]);

  const requestCleanup = (kind: CleanupKind) => {
    const preview = report?.[kind];
    if (!report || busy || !preview || preview.candidates.length === 0) return;
    setConfirming({ kind, bytes: preview.bytes, candidates: [...preview.candidates] });
    setConfirmOpen(true);
  };

  const clean = async () => {
    if (!confirming || !confirmOpen || busy || cleaningRef.current) return;
    cleaningRef.current = true;
    setCleaning(true);
    const held = ++generation.current;
    setBusy(true);
    setError("");
    let succeeded = false;
    try {
      const result = await commands.cleanupStorage(confirming.kind, confirming.candidates);
      if (held === generation.current) setNotice(`Freed ${formatBytes(result.removedBytes)}.`);
      succeeded = true;
    } catch (failure) {
      if (held === generation.current) setError(errorText(failure));
    } finally {
      cleaningRef.current = false;
      setCleaning(false);
      if (held === generation.current) {
        setBusy(false);
        setConfirmOpen(false);
      }
    }
    if (succeeded) void task.current?.refresh();
  };

  const awaitingFirst = native && !report && !error;
  return {
    native,
    report,
    busy,
    error,
    setError,
    notice,
    cleaning,
    confirming,
    confirmOpen,
    awaitingFirst,
    updating: busy && report !== undefined && !cleaning,
    refresh,
    requestCleanup,
    cancelCleanup: () => setConfirmOpen(false),
    clean,
  };
}
