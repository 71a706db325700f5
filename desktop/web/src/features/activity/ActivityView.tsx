// "Downloads & activity": unfinished modpack installs, the other running tasks, the instances
// whose game is not idle, and the completed tasks until they are cleared.
import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import type { Instance, Status } from "../../bridge/records";
import {
  packPercentMeter,
  packProgressBar,
  packStateText,
  packTransferRate,
  sourceProvider,
  type PackInstall,
} from "../../lib/packInstalls";
import type { Job } from "../../store/jobs";
import {
  useLauncher,
  useLauncherActions,
  useLauncherLoading,
  usePackInstalls,
} from "../../store/provider";
import { Button, IconButton } from "../../ui/controls";
import {
  CollapsibleSection,
  CrossfadeText,
  EmptyState,
  LaunchProgressBar,
  LoadingCrossfade,
  ProgressBar,
} from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, ActivityArt, InstanceArtwork } from "../../ui/icons";
import { ProviderBadge } from "../../ui/tags";
import { PackActionButton } from "../notifications/installPieces";
import { activityGroups } from "./activityGroups";
import { TruncatedText } from "../../ui/text";

const JOB_LABELS: Record<Job["kind"], string> = {
  launch: "Launch",
  stop: "Stop",
  prepare: "Verify files",
  install: "Content install",
  pack: "Modpack install",
  update: "Modpack update",
};
const STATE_LABELS: Partial<Record<Job["state"], string>> = {
  working: "In progress",
  paused: "Paused",
  failed: "Failed",
};
const PHASE_LABELS: Record<string, string> = {
  preparing: "Preparing",
  ready: "Ready to play",
  running: "Playing",
  stopping: "Stopping",
  stopped: "Stopped",
  exited: "Game closed",
  failed: "Launch failed",
};

export function ActivityView() {
  const launcher = useLauncherActions();
  const loading = useLauncherLoading();
  const jobs = useLauncher((data) => data.jobs);
  const instances = useLauncher((data) => data.instances);
  const statuses = useLauncher((data) => data.statuses);
  const statusError = useLauncher((data) => data.statusError);
  const packs = usePackInstalls((state) => state.packs);
  const groups = activityGroups(packs, jobs, instances, statuses);
  const empty =
    groups.downloads.length +
      groups.tasks.length +
      groups.instances.length +
      groups.completed.length ===
    0;
  const waiting =
    empty && !statusError && (loading || instances.some((instance) => !statuses.has(instance.id)));
  const byId = new Map(instances.map((instance) => [instance.id, instance]));
  return (
    <main className="content-page activity-page">
      <h1>Downloads &amp; activity</h1>
      {statusError ? (
        <p role="alert" className="error">
          {statusError}
        </p>
      ) : null}
      <LoadingCrossfade loading={waiting} placeholder={<div className="activity-placeholder" />}>
        {empty && !statusError ? (
          <EmptyState
            icon="download"
            title="No downloads or activity"
            action={
              <Link to="/discover" className="button secondary">
                Browse content
              </Link>
            }
          />
        ) : null}
        <Group title="Downloads">
          {groups.downloads.map((install) => (
            <DownloadRow key={install.id} install={install} />
          ))}
        </Group>
        <Group title="Tasks">
          {groups.tasks.map((job) => (
            <JobRow key={job.key} job={job} instance={byId.get(job.instanceId ?? "")} />
          ))}
        </Group>
        <Group title="Instances">
          {groups.instances.map((instance) => (
            <InstanceRow
              key={instance.id}
              instance={instance}
              status={statuses.get(instance.id)!}
            />
          ))}
        </Group>
        <Group
          title="Completed"
          action={
            <Button
              variant="text"
              onClick={() => {
                for (const job of groups.completed) launcher.dismissJob(job.key);
              }}
            >
              Clear completed
            </Button>
          }
        >
          {groups.completed.map((job) => (
            <JobRow key={job.key} job={job} instance={byId.get(job.instanceId ?? "")} />
          ))}
        </Group>
      </LoadingCrossfade>
    </main>
  );
}

/** A row's title, which opens the instance it is about. */
function InstanceTitle({ instanceId, title }: { instanceId: string; title: string }) {
  return (
    <Link
      className="activity-title truncated-text"
      title={title}
      to="/instances/$instanceId"
      params={{ instanceId }}
    >
      {title}
    </Link>
  );
}

function Group({
  title,
  action,
  children,
}: {
  title: string;
  action?: ReactNode;
  children: ReactNode[];
}) {
  if (children.length === 0) return null;
  return (
    <CollapsibleSection title={title} action={action} className="activity-group">
      <ul className="activity-rows" aria-label={title}>
        {children}
      </ul>
    </CollapsibleSection>
  );
}

function DownloadRow({ install }: { install: PackInstall }) {
  const working = install.state === "working";
  const meter = packProgressBar(install);
  const rate = packTransferRate(install);
  const percent = packPercentMeter(install);
  const phaseText = packStateText(install);
  const numbers = [meter?.label, rate?.speed, rate?.left].filter(Boolean).join(" · ");
  return (
    <li className="activity-row activity-transfer" data-state={install.state}>
      <ActivityArt source={install.icon} fallback="download" />
      <div className="activity-copy">
        <InstanceTitle instanceId={install.id} title={install.title} />
        <span className="activity-byline hint">
          <ProviderBadge provider={sourceProvider(install)} />
          {install.version ? <span>{install.version}</span> : null}
        </span>
      </div>
      <div className="activity-actions">
        <span className="transfer-percent">{percent.value}%</span>
        <PackActionButton install={install} />
      </div>
      <div className="transfer-detail">
        <ProgressBar meter={percent} paused={!working} />
        <div className="transfer-caption hint">
          <span className="transfer-phase">
            <CrossfadeText value={phaseText} />
          </span>
          {numbers ? <span className="transfer-numbers">{numbers}</span> : null}
        </div>
        {install.state === "failed" && install.error ? (
          <p className="activity-error">{install.error}</p>
        ) : null}
        {working && install.progress.waiting_for_files ? (
          <Link
            className="text-link"
            to="/instances/$instanceId"
            params={{ instanceId: install.id }}
          >
            Review required files
          </Link>
        ) : null}
      </div>
    </li>
  );
}

function InstanceRow({ instance, status }: { instance: Instance; status: Status }) {
  return (
    <li className="activity-row" data-state={status.phase}>
      <ActivityArt source={instance.icon_url} fallback="play" />
      <div className="activity-copy">
        <InstanceTitle instanceId={instance.id} title={instance.name} />
        {status.message ? <span className="hint">{status.message}</span> : null}
      </div>
      <div className="activity-actions">
        <span className="activity-state">{PHASE_LABELS[status.phase] ?? status.phase}</span>
        <Tooltip content="Open logs">
          <Link
            className="icon-button"
            aria-label={`Open logs for ${instance.name}`}
            to="/instances/$instanceId"
            params={{ instanceId: instance.id }}
            search={{ tab: "logs" }}
          >
            <ActionIcon name="terminal" />
          </Link>
        </Tooltip>
      </div>
      {status.phase === "preparing" ? (
        <div className="transfer-detail">
          <LaunchProgressBar progress={status.progress} />
        </div>
      ) : null}
    </li>
  );
}

function JobRow({ job, instance }: { job: Job; instance: Instance | undefined }) {
  const launcher = useLauncherActions();
  const missing = job.missingFiles ?? 0;
  const glyph = job.kind === "launch" || job.kind === "stop" ? "play" : "download";
  const title = instance ? (
    <InstanceTitle instanceId={instance.id} title={job.title} />
  ) : (
    <TruncatedText text={job.title} className="activity-title" />
  );
  return (
    <li className="activity-row" data-state={job.state}>
      {job.kind === "install" ? (
        <ActivityArt source={job.projectIcon} badge="download" />
      ) : (
        <ActivityArt source={instance?.icon_url} fallback={glyph} />
      )}
      <div className="activity-copy">
        {title}
        <span className="activity-byline hint">
          {JOB_LABELS[job.kind]}
          {instance && (job.kind === "install" || instance.name !== job.title) ? (
            <span className="activity-destination">
              <span className="activity-destination-art" aria-hidden="true">
                <InstanceArtwork source={instance.icon_url} fallback={<ActionIcon name="cube" />} />
              </span>
              <TruncatedText text={instance.name} />
            </span>
          ) : null}
        </span>
        {job.message ? <span className="activity-message hint">{job.message}</span> : null}
      </div>
      <div className="activity-actions">
        {job.manualFiles && job.manualFiles.length > 0 && job.state === "paused" ? (
          <Button onClick={() => launcher.setReviewKey(job.key)}>Review files</Button>
        ) : null}
        {job.kind === "install" && job.state === "failed" && job.content ? (
          <Button onClick={() => launcher.installContent(job.content!, job.title, job.projectIcon)}>
            Retry
          </Button>
        ) : null}
        {job.state !== "done" && missing === 0 ? (
          <span className="activity-state">{STATE_LABELS[job.state]}</span>
        ) : null}
        {job.state !== "working" ? (
          <Tooltip content="Dismiss">
            <IconButton
              aria-label={`Dismiss ${job.title} result`}
              onClick={() => launcher.dismissJob(job.key)}
            >
              <ActionIcon name="close" />
            </IconButton>
          </Tooltip>
        ) : null}
      </div>
    </li>
  );
}
