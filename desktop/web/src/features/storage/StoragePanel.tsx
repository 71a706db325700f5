// How much disk space the launcher uses and where, and the two manual cleanups.
import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { CleanupKind, StorageReport } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { formatBytes } from "../../lib/format";
import { PeriodicTask } from "../../lib/periodicTask";
import { useLauncher } from "../../store/provider";
import { Button, SettingRow } from "../../ui/controls";
import { ConfirmDialog } from "../../ui/dialogs";
import { CrossfadeText } from "../../ui/display";
import {
  CLEANUPS,
  adoptCachedReport,
  cleanupDescription,
  heldReport,
  requestStorageUsage,
} from "./storageUsage";
import "./storage.css";
import { StorageLoading, StorageReportContent } from "./StorageReportContent";

interface Confirming {
  kind: CleanupKind;
  bytes: number;
  candidates: string[];
}

export function StoragePanel() {
  const native = isNative();
  const instances = useLauncher((data) => data.instances);
  const [report, setReport] = useState<StorageReport | undefined>(heldReport);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [confirming, setConfirming] = useState<Confirming | undefined>();
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [notice, setNotice] = useState("");
  const [cleaning, setCleaning] = useState(false);
  const generation = useRef(0);
  const cleaningRef = useRef(false);
  const task = useRef<PeriodicTask | undefined>(undefined);

  const refresh = async (isAlive: () => boolean = () => true): Promise<boolean> => {
    if (cleaningRef.current) return false;
    const held = ++generation.current;
    setBusy(true);
    setError("");
    try {
      const fresh = await requestStorageUsage();
      if (isAlive() && held === generation.current) setReport(fresh);
      return true;
    } catch (failure) {
      if (isAlive() && held === generation.current) setError(errorText(failure));
      return false;
    } finally {
      if (isAlive() && held === generation.current) setBusy(false);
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
      60_000,
      10_000,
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
  const updating = busy && report !== undefined && !cleaning;
  const status = error ? (
    <>
      {error}{" "}
      <Button variant="text" disabled={busy} onClick={() => void refresh()}>
        Try again
      </Button>
    </>
  ) : awaitingFirst ? (
    "Inspecting storage…"
  ) : updating ? (
    "Updating usage…"
  ) : !native ? (
    "Storage usage is available in the desktop app."
  ) : (
    ""
  );
  const statusKey = error
    ? `error:${error}`
    : awaitingFirst
      ? "first"
      : updating
        ? "updating"
        : native
          ? ""
          : "browser";
  const iconOf = (id: string) => instances.find((instance) => instance.id === id)?.icon_url;

  return (
    <div className="storage-settings">
      {(["archives", "mods"] as const).map((kind) => {
        const preview = report?.[kind];
        const sized = preview && !report?.cleanupPaused ? ` · ${formatBytes(preview.bytes)}` : "";
        return (
          <SettingRow
            key={kind}
            title={CLEANUPS[kind].title}
            description={
              kind === "archives" && report?.cleanupPaused
                ? "Finish or remove pending pack installations to check for unused files."
                : undefined
            }
          >
            <Button
              disabled={!native || busy || !preview || preview.candidates.length === 0}
              onClick={() => requestCleanup(kind)}
            >
              {CLEANUPS[kind].button}
              {sized}
            </Button>
          </SettingRow>
        );
      })}
      <ConfirmDialog
        open={confirmOpen}
        title={confirming ? CLEANUPS[confirming.kind].confirmTitle : ""}
        description={
          confirming
            ? cleanupDescription(
                confirming.kind,
                formatBytes(confirming.bytes),
                confirming.candidates.length,
              )
            : ""
        }
        cancelLabel="Cancel"
        confirmLabel={confirming ? CLEANUPS[confirming.kind].confirmAction : ""}
        busy={cleaning}
        onCancel={() => setConfirmOpen(false)}
        onConfirm={() => void clean()}
      />
      {notice ? (
        <p className="settings-note" role="status">
          {notice}
        </p>
      ) : null}
      <p className="storage-status" role="status">
        <CrossfadeText value={statusKey}>{status}</CrossfadeText>
      </p>
      <div className="storage-report-card">
        <section
          className="storage-report-body"
          aria-label="Storage usage"
          aria-busy={awaitingFirst || updating}
        >
          <StorageLoading visible={awaitingFirst} />
          <div
            className="storage-report-content"
            data-visible={report && !awaitingFirst ? "" : undefined}
            inert={!report}
            hidden={!report}
          >
            {report ? (
              <StorageReportContent
                report={report}
                native={native}
                iconOf={iconOf}
                onError={setError}
              />
            ) : null}
          </div>
        </section>
      </div>
    </div>
  );
}
