// How much disk space the launcher uses and where, and the two manual cleanups.
import type { CleanupKind, StorageReport } from "../../bridge/records";
import { formatBytes } from "../../lib/format";
import { useLauncher } from "../../store/provider";
import { Button, SettingRow } from "../../ui/controls";
import { ConfirmDialog } from "../../ui/dialogs";
import { CrossfadeText } from "../../ui/display";
import { CLEANUPS, cleanupDescription } from "./storageUsage";
import "./storage.css";
import { StorageLoading, StorageReportContent } from "./StorageReportContent";
import { useStorageReport } from "./useStorageReport";

export function StoragePanel() {
  const storage = useStorageReport();
  const { native, report, confirming } = storage;
  const instances = useLauncher((data) => data.instances);
  const iconOf = (id: string) => instances.find((instance) => instance.id === id)?.icon_url;
  return (
    <div className="storage-settings">
      {(["archives", "mods"] as const).map((kind) => (
        <CleanupRow
          key={kind}
          kind={kind}
          report={report}
          disabled={!native || storage.busy}
          onClean={() => storage.requestCleanup(kind)}
        />
      ))}
      <ConfirmDialog
        open={storage.confirmOpen}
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
        busy={storage.cleaning}
        onCancel={storage.cancelCleanup}
        onConfirm={() => void storage.clean()}
      />
      {storage.notice ? (
        <p className="settings-note" role="status">
          {storage.notice}
        </p>
      ) : null}
      <StorageStatus storage={storage} />
      <div className="storage-report-card">
        <section
          className="storage-report-body"
          aria-label="Storage usage"
          aria-busy={storage.awaitingFirst || storage.updating}
        >
          <StorageLoading visible={storage.awaitingFirst} />
          <div
            className="storage-report-content"
            data-visible={report && !storage.awaitingFirst ? "" : undefined}
            inert={!report}
            hidden={!report}
          >
            {report ? (
              <StorageReportContent
                report={report}
                native={native}
                iconOf={iconOf}
                onError={storage.setError}
              />
            ) : null}
          </div>
        </section>
      </div>
    </div>
  );
}

/** One cleanup's row: its button names the space it frees while the report can judge it. */
function CleanupRow({
  kind,
  report,
  disabled,
  onClean,
}: {
  kind: CleanupKind;
  report: StorageReport | undefined;
  disabled: boolean;
  onClean: () => void;
}) {
  const preview = report?.[kind];
  const paused = report?.cleanupPaused === true;
  return (
    <SettingRow
      title={CLEANUPS[kind].title}
      description={
        kind === "archives" && paused
          ? "Finish or remove pending pack installations to check for unused files."
          : undefined
      }
    >
      <Button disabled={disabled || !preview || preview.candidates.length === 0} onClick={onClean}>
        {CLEANUPS[kind].button}
        {preview && !paused ? ` · ${formatBytes(preview.bytes)}` : ""}
      </Button>
    </SettingRow>
  );
}

/** What the panel is doing, or what went wrong with a way to try again. */
function StorageStatus({ storage }: { storage: ReturnType<typeof useStorageReport> }) {
  const { error, awaitingFirst, updating, native } = storage;
  const [key, text] = error
    ? [`error:${error}`, error]
    : awaitingFirst
      ? ["first", "Inspecting storage…"]
      : updating
        ? ["updating", "Updating usage…"]
        : native
          ? ["", ""]
          : ["browser", "Storage usage is available in the desktop app."];
  return (
    <p className="storage-status" role="status">
      <CrossfadeText value={key}>
        {error ? (
          <>
            {error}{" "}
            <Button variant="text" disabled={storage.busy} onClick={() => void storage.refresh()}>
              Try again
            </Button>
          </>
        ) : (
          text
        )}
      </CrossfadeText>
    </p>
  );
}
