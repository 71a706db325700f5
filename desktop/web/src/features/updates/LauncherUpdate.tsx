// The launcher's self-update: the toolbar button with its popup while an update is on its way,
// and the settings section that always shows the state with its actions.
import { Popover } from "@base-ui/react/popover";
import { useMemo } from "react";
import type { UpdateView } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { phaseLabel, restartBlocker, statusMessage } from "../../lib/updates";
import { useLauncher, useLauncherActions, useUpdates } from "../../store/provider";
import { Button, IconButton } from "../../ui/controls";
import { CrossfadeText } from "../../ui/display";
import { Disclosure, Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";

function useRestartBlocker() {
  const instances = useLauncher((data) => data.instances);
  const statuses = useLauncher((data) => data.statuses);
  const jobs = useLauncher((data) => data.jobs);
  return useMemo(() => restartBlocker(instances, statuses, jobs), [instances, statuses, jobs]);
}

function DownloadProgress({
  view,
  label,
  className,
}: {
  view: UpdateView;
  label: string;
  className?: string;
}) {
  return view.total != null ? (
    <progress className={className} aria-label={label} max={view.total} value={view.downloaded} />
  ) : (
    <progress className={className} aria-label={label} />
  );
}

function Notes({ notes }: { notes: string | null | undefined }) {
  if (!notes) return null;
  return (
    <Disclosure className="update-notes" title="What’s new">
      <p>{notes}</p>
    </Disclosure>
  );
}

function UpdateNotice({ view, error }: { view: UpdateView; error: string }) {
  const launcher = useLauncherActions();
  const blocker = useRestartBlocker();
  const label = phaseLabel(view.phase);
  if (!label) return null;
  const ready = view.phase === "ready";
  const action =
    view.phase === "downloading"
      ? "Downloading…"
      : view.phase === "installing"
        ? "Restarting…"
        : ready
          ? "Restart to update"
          : "Download update";
  const waiting = ready && blocker !== undefined;
  return (
    <section className="update-notice" aria-label="Launcher update">
      <div className="update-notice-heading">
        <span className="update-notice-icon">
          <ActionIcon name="download" />
        </span>
        <strong>
          <CrossfadeText value={label} />
        </strong>
        <span className="update-notice-version">Version {view.version ?? ""}</span>
      </div>
      {view.phase === "downloading" ? (
        <DownloadProgress
          view={view}
          label="Update download progress"
          className="update-notice-progress"
        />
      ) : null}
      {waiting ? (
        <p id="update-notice-wait" className="update-notice-wait">
          {blocker}
        </p>
      ) : null}
      <Button
        variant="primary"
        className="update-notice-action"
        disabled={view.phase === "downloading" || view.phase === "installing" || waiting}
        aria-describedby={waiting ? "update-notice-wait" : undefined}
        onClick={() => void launcher.updateAction(ready ? "install" : "download")}
      >
        <ActionIcon name={ready || view.phase === "installing" ? "restart" : "download"} />
        <CrossfadeText value={action} />
      </Button>
      {error ? (
        <p className="update-notice-error" role="alert">
          {error}
        </p>
      ) : null}
      <Notes notes={view.notes} />
    </section>
  );
}

export function LauncherUpdateButton() {
  const updates = useUpdates();
  const view = updates.status;
  const label = phaseLabel(view?.phase);
  if (!view || !label) return null;
  return (
    <>
      <span className="sr-only" role="status">
        {label}
      </span>
      <Popover.Root>
        <Tooltip content={label}>
          <Popover.Trigger
            render={<IconButton className="launcher-update-trigger" aria-label={label} />}
          >
            <ActionIcon name="download" />
          </Popover.Trigger>
        </Tooltip>
        <Popover.Portal>
          <Popover.Positioner
            className="notification-positioner"
            sideOffset={8}
            align="end"
            collisionPadding={12}
          >
            <Popover.Popup className="notification-popup launcher-update-popup">
              <Popover.Title className="sr-only">Launcher update</Popover.Title>
              <UpdateNotice view={view} error={updates.error ?? ""} />
            </Popover.Popup>
          </Popover.Positioner>
        </Popover.Portal>
      </Popover.Root>
    </>
  );
}

export function LauncherUpdateStatus() {
  const launcher = useLauncherActions();
  const updates = useUpdates();
  const blocker = useRestartBlocker();
  const native = isNative();
  const view = updates.status;
  const phase = view?.phase;
  const checkDisabled =
    !native ||
    !view ||
    phase === "disabled" ||
    phase === "checking" ||
    phase === "downloading" ||
    phase === "ready" ||
    phase === "installing";
  const message = statusMessage(view, native);
  return (
    <section className="launcher-update-status" aria-label="Launcher update status">
      {view ? <p className="muted">Version {view.currentVersion}</p> : null}
      <p className="launcher-update-message" role="status">
        <CrossfadeText value={message} />
      </p>
      <div className="launcher-update-actions">
        <Button disabled={checkDisabled} onClick={() => void launcher.updateAction("check")}>
          Check for updates
        </Button>
        {phase === "available" ? (
          <Button onClick={() => void launcher.updateAction("download")}>Download update</Button>
        ) : null}
      </div>
      {view && phase === "downloading" ? (
        <DownloadProgress view={view} label="Launcher update download" />
      ) : null}
      {phase === "ready" ? (
        <div className="launcher-update-actions">
          <Button
            disabled={blocker !== undefined}
            aria-describedby={blocker ? "update-settings-wait" : undefined}
            onClick={() => void launcher.updateAction("install")}
          >
            Restart to update
          </Button>
        </div>
      ) : null}
      {phase === "ready" && blocker ? (
        <p id="update-settings-wait" className="muted">
          {blocker}
        </p>
      ) : null}
      <Notes notes={view?.notes} />
      {updates.error ? (
        <p className="error" role="alert">
          {updates.error}
        </p>
      ) : null}
      {phase === "error" ? (
        <div className="launcher-update-actions">
          <Button onClick={() => void launcher.updateAction("retry")}>Retry</Button>
        </div>
      ) : null}
    </section>
  );
}
