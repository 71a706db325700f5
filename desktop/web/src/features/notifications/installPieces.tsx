// Pieces that the downloads popup, the notification center, the activity view and the update
// dialogs share: the files that must be downloaded in a browser, and the pause/resume button.
import { useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { ManualDownload } from "../../bridge/records";
import { openDialog, openUrl } from "../../bridge/shell";
import type { PackInstall } from "../../lib/packInstalls";
import { useLauncherActions } from "../../store/provider";
import { Button, IconButton } from "../../ui/controls";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { ModArt } from "../content/artwork";

export function ManualFilesList({
  files,
  onImported,
  watching = false,
}: {
  files: readonly ManualDownload[];
  onImported: (id: string) => void;
  watching?: boolean;
}) {
  const [handling, setHandling] = useState<string>();
  const [error, setError] = useState("");
  if (files.length === 0) return null;
  const choose = async (file: ManualDownload) => {
    if (handling !== undefined) return;
    setHandling(file.id);
    setError("");
    try {
      const path = await openDialog({ title: `Choose ${file.filename}` });
      if (path === null) return;
      await commands.importCurseForgeDownload(file.id, path);
      onImported(file.id);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setHandling(undefined);
    }
  };
  return (
    <div className="manual-files">
      <p className="hint">
        {watching
          ? "Files saved to Downloads are detected automatically. If you saved a file elsewhere, choose it here."
          : "These authors require downloading from CurseForge. Download each file, then choose it here to continue."}
      </p>
      <ul className="manual-file-list">
        {files.map((file) => (
          <li key={file.id} className="manual-file-row">
            <ModArt icon={file.icon ?? null} />
            <span className="manual-file-copy">
              <strong>{file.name}</strong>
              <Tooltip content={file.filename}>
                <span className="hint manual-file-name" tabIndex={0}>
                  {file.filename}
                </span>
              </Tooltip>
            </span>
            {file.verified ? (
              <span className="manual-file-verified" role="status">
                <ActionIcon name="check" />
                Verified
              </span>
            ) : (
              <span className="manual-file-actions">
                <Button
                  aria-label={`Download ${file.name} from CurseForge`}
                  data-external-href={file.url}
                  onClick={() => openUrl(file.url).catch((failure) => setError(errorText(failure)))}
                >
                  <ActionIcon name="download" />
                  Download
                </Button>
                <Button
                  aria-label={`Choose file for ${file.name}`}
                  disabled={handling !== undefined}
                  onClick={() => void choose(file)}
                >
                  {handling === file.id ? "Verifying…" : "Choose file"}
                </Button>
              </span>
            )}
          </li>
        ))}
      </ul>
      {error ? (
        <p role="alert" className="error">
          {error}
        </p>
      ) : null}
    </div>
  );
}

/** Pause for a working install, Retry for a failed one, Resume otherwise. */
export function PackActionButton({ install }: { install: PackInstall }) {
  const launcher = useLauncherActions();
  const working = install.state === "working";
  const action = working ? "Pause" : install.state === "failed" ? "Retry" : "Resume";
  const label = `${action} ${install.title}`;
  const disabled =
    working &&
    (!install.progress.phase || install.progress.phase === "saving" || install.pauseRequested);
  return (
    <Tooltip content={label}>
      <IconButton
        className="pack-action-button"
        aria-label={label}
        disabled={disabled}
        onClick={() =>
          working ? void launcher.packs.pause(install.id) : launcher.packs.retry(install)
        }
      >
        <ActionIcon name={working ? "pause" : install.state === "failed" ? "restart" : "play"} />
      </IconButton>
    </Tooltip>
  );
}
