import { useBlocker, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useEffect, useRef, useState } from "react";
import type { Instance } from "../../bridge/records";
import type { ContentTab, InstanceTab } from "../../lib/routeSearch";
import { instanceBusyReason } from "../../lib/statuses";
import { workingJobOf } from "../../store/jobs";
import {
  useLauncher,
  useLauncherActions,
  useLauncherLoading,
  usePackInstalls,
} from "../../store/provider";
import { ConfirmDialog } from "../../ui/dialogs";
import { useHeldNavigation } from "../../ui/heldNavigation";
import { NotFoundView } from "../../ui/NotFoundView";
import { DeleteInstanceDialog } from "../instance-actions/DeleteInstanceDialog";
import { useBusyRunner } from "../instance-actions/useBusyRunner";
import { LaunchButton, LaunchStateLine } from "../launch/LaunchButton";
import { LogPanel } from "../logs/LogPanel";
import { ChangePackVersionDialog } from "../packs/ChangePackVersionDialog";
import { PackInstallPage } from "../packs/PackInstallPage";
import { packVersionChangeable } from "../packs/PackVersion";
import { InstanceContentTab } from "./InstanceContentTab";
import { InstanceHeading, type PackControls } from "./InstanceHeading";
import { InstanceOverview } from "./InstanceOverview";
import { InstancePageMenu } from "./InstancePageMenu";
import { InstanceSettingsForm } from "./InstanceSettings";
import { INSTANCE_TABS, InstanceTabs, shownTab } from "./InstanceTabs";
import { UnlinkPackDialog } from "./UnlinkPackDialog";
import { useContentCount } from "./useContentCount";
import { useInstanceCommands } from "./useInstanceCommands";
import { useInstanceEditor } from "./useInstanceEditor";

export function InstanceRoute() {
  const { instanceId } = useParams({ strict: false }) as { instanceId: string };
  const loading = useLauncherLoading();
  const instance = useLauncher((data) => data.instances.find((held) => held.id === instanceId));
  const packs = usePackInstalls((state) => state.packs);
  const install = packs.find((held) => held.id === instanceId && held.state !== "done");
  if (install) return <PackInstallPage install={install} />;
  if (loading)
    return (
      <main className="content-page" role="status">
        Loading instance…
      </main>
    );
  if (!instance) return <NotFoundView />;
  return <InstanceView key={instance.id} instance={instance} />;
}

/** The tabs seen so far: a tab is drawn once opened and kept, hidden, when another is shown. */
function useVisitedTabs(tab: InstanceTab): ReadonlySet<InstanceTab> {
  const [visited, setVisited] = useState<ReadonlySet<InstanceTab>>(() => new Set([tab]));
  if (!visited.has(tab)) setVisited(new Set([...visited, tab]));
  return visited;
}

/** Asks before the page is left with unsaved edits, except when `leave` has been called: the
 * instance is gone and the edits with it. The answer takes effect once the question has closed. */
function useUnsavedGuard(dirty: boolean) {
  const leaving = useRef(false);
  const blocker = useBlocker({
    shouldBlockFn: ({ current, next }) =>
      dirty && !leaving.current && current.pathname !== next.pathname,
    enableBeforeUnload: () => dirty,
    withResolver: true,
  });
  const held = useHeldNavigation();
  const [asking, setAsking] = useState(false);
  useEffect(() => {
    if (blocker.status === "blocked") setAsking(true);
  }, [blocker.status]);
  return {
    asking,
    keep: () => {
      held.cancel(blocker);
      setAsking(false);
    },
    discard: () => {
      held.proceed(blocker);
      setAsking(false);
    },
    closed: () => void held.closed(),
    leave: () => {
      leaving.current = true;
    },
  };
}

function InstanceView({ instance }: { instance: Instance }) {
  const launcher = useLauncherActions();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { tab?: InstanceTab; content?: ContentTab };
  const tab = shownTab(search.tab);
  const native = useLauncher((data) => data.native);
  const status = useLauncher((data) => data.statuses.get(instance.id));
  const statusError = useLauncher((data) => data.statusError);
  const versions = useLauncher((data) => data.catalog.versions);
  const workingTitle = useLauncher((data) => workingJobOf(data.jobs, instance.id)?.title);
  const visited = useVisitedTabs(tab);
  const runner = useBusyRunner();
  const editor = useInstanceEditor(
    instance,
    visited.has("settings") && !instance.pack,
    runner.setError,
  );
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [unlinkOpen, setUnlinkOpen] = useState(false);
  const [versionOpen, setVersionOpen] = useState(false);
  const [viewBase, setViewBase] = useState(false);
  const { dirty } = editor;
  const busyReason = instanceBusyReason(status?.phase, statusError, workingTitle);
  const busy = runner.busy || busyReason !== undefined;
  const locked = busy || status?.phase === "running" || status?.phase === "stopping";
  const saveEdits = async () => {
    if (dirty) await editor.save();
  };
  const { verify, unlink } = useInstanceCommands(instance, saveEdits, runner);
  const unlinkAvailable = !!instance.pack && !locked && !dirty;
  const pack: PackControls = {
    changeDisabled: locked || dirty,
    onChangeVersion: () => setVersionOpen(true),
    onUnlink: unlinkAvailable ? () => setUnlinkOpen(true) : undefined,
  };
  const guard = useUnsavedGuard(dirty);
  const removed = () => {
    guard.leave();
    void launcher.refresh();
    void navigate({ to: "/" });
  };
  const count = useContentCount(instance.id, instance.directory, native);

  return (
    <main
      className={
        tab === "logs"
          ? "content-page instance-page instance-page-logs"
          : "content-page instance-page"
      }
    >
      <InstanceHeading
        instance={instance}
        status={status}
        pack={pack}
        actions={
          <>
            <LaunchButton
              instance={instance}
              withMenu
              beforeLaunch={saveEdits}
              disabled={runner.busy}
            />
            <InstancePageMenu
              instance={instance}
              native={native}
              locked={locked}
              pack={pack}
              onDelete={() => setDeleteOpen(true)}
            />
          </>
        }
      />
      <LaunchStateLine phase={status?.phase} progress={status?.progress} />
      {statusError ? (
        <p role="alert" className="error">
          Cannot read instance status: {statusError}
        </p>
      ) : null}
      {runner.error ? (
        <p role="alert" className="error">
          {runner.error}
        </p>
      ) : null}
      <InstanceTabs instanceId={instance.id} tab={tab} content={search.content} count={count} />
      {INSTANCE_TABS.map((entry) =>
        visited.has(entry.id) ? (
          <div key={entry.id} className="instance-tab-panel" hidden={entry.id !== tab}>
            {entry.id === "overview" ? (
              <InstanceOverview instance={instance} beforeLaunch={saveEdits} />
            ) : null}
            {entry.id === "mods" ? (
              <InstanceContentTab
                instance={instance}
                kind={search.content ?? "mod"}
                active={tab === "mods"}
                locked={locked}
                busy={busy}
                viewBase={viewBase}
                onViewChange={setViewBase}
                onUnlink={pack.onUnlink}
              />
            ) : null}
            {entry.id === "settings" ? (
              <div className="instance-settings">
                <InstanceSettingsForm
                  record={instance}
                  edited={editor.edited}
                  texts={editor.texts}
                  versions={versions}
                  locked={locked}
                  dirty={dirty}
                  pending={editor.pending}
                  loaded={editor.loaded}
                  loading={editor.loading}
                  patch={editor.patch}
                  setTexts={editor.setTexts}
                  onSave={() => void runner.run(editor.save)}
                  run={runner.run}
                  onRevert={() => {
                    editor.revert();
                    runner.setError("");
                  }}
                  onVerify={verify}
                  onDelete={() => setDeleteOpen(true)}
                />
              </div>
            ) : null}
            {entry.id === "logs" ? (
              <div className="instance-log-tab">
                <LogPanel
                  instanceId={instance.id}
                  active={tab === "logs"}
                  native={native}
                  phase={status?.phase}
                  session={status?.log_session ?? 0}
                  recentMessages={status?.logs}
                />
              </div>
            ) : null}
          </div>
        ) : null,
      )}
      {packVersionChangeable(instance.pack) ? (
        <ChangePackVersionDialog
          instance={instance}
          open={versionOpen}
          onClose={() => setVersionOpen(false)}
        />
      ) : null}
      <DeleteInstanceDialog
        instance={instance}
        open={deleteOpen}
        locked={locked}
        onClose={() => setDeleteOpen(false)}
        onDeleted={removed}
      />
      <UnlinkPackDialog
        instanceName={instance.name}
        open={unlinkOpen}
        busy={runner.busy}
        onClose={() => setUnlinkOpen(false)}
        onUnlink={() => unlink(() => setUnlinkOpen(false))}
      />
      <ConfirmDialog
        open={guard.asking}
        title="Leave without saving?"
        description="Your changes to this instance haven’t been saved."
        onCancel={guard.keep}
        onConfirm={guard.discard}
        onClosed={guard.closed}
      />
    </main>
  );
}
