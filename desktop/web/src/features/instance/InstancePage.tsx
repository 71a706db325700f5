import { Menu } from "@base-ui/react/menu";
import { Link, useBlocker, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { NotFoundView } from "../../ui/NotFoundView";
import * as commands from "../../bridge/commands";
import type { Instance, LoaderVersion, RecentPlay } from "../../bridge/records";
import { formatPlaytimeLong, formatPlaytimeShort, formatTimeAgo } from "../../lib/format";
import { fuzzyFilter } from "../../lib/fuzzyFilter";
import type { ContentTab, InstanceTab } from "../../lib/routeSearch";
import { instanceBusyReason } from "../../lib/statuses";
import { labelForm } from "../../lib/tags";
import {
  useLauncher,
  useLauncherActions,
  useLauncherLoading,
  usePackInstalls,
} from "../../store/provider";
import { ContentPanel } from "../content/ContentPanel";
import { UnlinkButton } from "../content/UnlinkButton";
import {
  ChangePackVersionDialog,
  PackInstallPage,
  PackVersion,
  packVersionChangeable,
} from "../packs/PackInstallPage";
import { Button } from "../../ui/controls";
import { ConfirmDialog, DialogFrame } from "../../ui/dialogs";
import { CollapsibleSection, CrossfadeText, EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, DesignAsset, InstanceArtwork, ProviderIcon } from "../../ui/icons";
import { DeleteInstanceDialog } from "../instance-actions/DeleteInstanceDialog";
import { copyPath, InstanceMoreMenu, openFolder } from "../instance-actions/InstanceActionsMenu";
import { useBusyRunner } from "../instance-actions/useBusyRunner";
import { LaunchButton, LaunchStateLine } from "../launch/LaunchButton";
import { LogPanel } from "../logs/LogPanel";
import { QuickPlayCard } from "../quick-play/QuickPlayCard";
import {
  isDirty,
  loaderSelectionPending,
  pickLoaderVersion,
  recordToSave,
  textsOf,
  type EditorTexts,
} from "./editorRules";
import { InstanceSettingsForm, useLoaderVersions } from "./InstanceSettings";
import { announceContentChanged, onContentChanged } from "../../lib/contentEvents";

const TABS: { id: InstanceTab; label: string }[] = [
  { id: "overview", label: "Overview" },
  { id: "mods", label: "Content" },
  { id: "settings", label: "Settings" },
  { id: "logs", label: "Logs" },
];

/** The content count of an instance, re-read after every content change. */
function useContentCount(id: string, directory: string, native: boolean): number | undefined {
  const pair = `${id}:${directory}`;
  const [held, setHeld] = useState<{ pair: string; count: number }>();
  const request = useRef(0);
  useEffect(() => {
    if (!native) return;
    const read = () => {
      const number = ++request.current;
      commands.contentCount(id).then(
        (count) => number === request.current && setHeld({ pair, count }),
        () => undefined,
      );
    };
    read();
    const stopListening = onContentChanged((changedId) => changedId === id && read());
    return () => {
      request.current += 1;
      stopListening();
    };
  }, [id, pair, native]);
  return held?.pair === pair ? held.count : undefined;
}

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

function InstanceView({ instance }: { instance: Instance }) {
  const launcher = useLauncherActions();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { tab?: InstanceTab; content?: ContentTab };
  const tab = TABS.find((entry) => entry.id === search.tab)?.id ?? "overview";
  const native = useLauncher((data) => data.native);
  const status = useLauncher((data) => data.statuses.get(instance.id));
  const statusError = useLauncher((data) => data.statusError);
  const versions = useLauncher((data) => data.catalog.versions);
  const workingTitle = useLauncher(
    (data) =>
      data.jobs.find((job) => job.instanceId === instance.id && job.state === "working")?.title,
  );
  const [visited, setVisited] = useState<ReadonlySet<InstanceTab>>(() => new Set([tab]));
  if (!visited.has(tab)) setVisited(new Set([...visited, tab]));

  // The editing state of the instance.
  const [edited, setEdited] = useState(instance);
  const [texts, setTexts] = useState<EditorTexts>(() => textsOf(instance));
  const [lastSeen, setLastSeen] = useState(instance);
  const runner = useBusyRunner();
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [unlinkOpen, setUnlinkOpen] = useState(false);
  const [versionOpen, setVersionOpen] = useState(false);
  const [viewBase, setViewBase] = useState(false);
  const leaving = useRef(false);
  if (lastSeen !== instance) {
    if (JSON.stringify(edited) === JSON.stringify(lastSeen) && !isDirty(lastSeen, edited, texts)) {
      setEdited(instance);
      setTexts(textsOf(instance));
    }
    setLastSeen(instance);
  }
  const dirty = isDirty(instance, edited, texts);
  const busyReason = instanceBusyReason(status?.phase, statusError, workingTitle);
  const busy = runner.busy || busyReason !== undefined;
  const locked = busy || status?.phase === "running" || status?.phase === "stopping";
  const onFresh = useCallback(
    (pair: string, list: LoaderVersion[]) =>
      setEdited((held) => {
        if (`${held.game_version}:${held.loader.kind}` !== pair) return held;
        const atRecord =
          held.game_version === instance.game_version &&
          held.loader.kind === instance.loader.kind &&
          held.loader.version === instance.loader.version;
        if (atRecord) return held;
        return {
          ...held,
          loader: { kind: held.loader.kind, version: pickLoaderVersion(held.loader.version, list) },
        };
      }),
    [instance],
  );
  const { loaded, loading } = useLoaderVersions(
    edited,
    visited.has("settings") && !instance.pack,
    onFresh,
    runner.setError,
  );
  const pending = loaderSelectionPending(instance, edited, loaded);
  const patch = (changes: Partial<Instance>) => {
    setEdited((held) => ({ ...held, ...changes }));
    launcher.setLaunchPlan(instance.id, undefined);
  };
  const save = async () => {
    if (pending) throw new Error("Choose a compatible loader version before saving.");
    const stored = await commands.saveInstance(recordToSave(edited, texts));
    setEdited(stored);
    setTexts(textsOf(stored));
    launcher.upsert(stored);
  };
  const saveBeforeLaunch = async () => {
    if (dirty) await save();
  };
  const verify = () =>
    void launcher.runJob(
      "prepare",
      `prepare:${instance.id}`,
      instance.name,
      async () => {
        try {
          if (dirty) await save();
          launcher.setLaunchPlan(instance.id, undefined);
          launcher.setLaunchPlan(
            instance.id,
            await commands.prepare({ id: instance.id, launch: false }),
          );
        } finally {
          window.dispatchEvent(new Event("orvane-account-changed"));
        }
        return 0;
      },
      instance.id,
      { success: "Instance files verified." },
    );
  const unlink = () =>
    void runner.run(async () => {
      const stored = await commands.unlinkModpack(instance.id);
      launcher.upsert(stored);
      launcher.setLaunchPlan(instance.id, undefined);
      setUnlinkOpen(false);
      announceContentChanged(instance.id);
    });
  const unlinkAvailable = !!instance.pack && !locked && !dirty;
  const blocker = useBlocker({
    shouldBlockFn: ({ current, next }) =>
      dirty && !leaving.current && current.pathname !== next.pathname,
    enableBeforeUnload: () => dirty,
    withResolver: true,
  });
  const removed = () => {
    leaving.current = true;
    void launcher.refresh();
    void navigate({ to: "/" });
  };
  const count = useContentCount(instance.id, instance.directory, native);
  const tabIndex = TABS.findIndex((entry) => entry.id === tab);
  const contentKind = search.content ?? "mod";
  const pack = instance.pack;

  return (
    <main
      className={
        tab === "logs"
          ? "content-page instance-page instance-page-logs"
          : "content-page instance-page"
      }
    >
      <header className="instance-heading">
        <div className="instance-title">
          <span className="instance-header-art" aria-hidden="true">
            <InstanceArtwork
              source={instance.icon_url}
              fallback={<DesignAsset name="imgImagesmode.svg" />}
            />
          </span>
          <div className="instance-title-copy">
            <h1>{instance.name}</h1>
            <p className="instance-metadata hint">
              <span>
                Minecraft {instance.game_version} ·{" "}
                {instance.loader.kind === "neoforge" ? "NeoForge" : labelForm(instance.loader.kind)}
              </span>
              {pack ? (
                <>
                  {pack.provider ? (
                    <span className={`pack-provider provider-${pack.provider}`}>
                      <ProviderIcon provider={pack.provider} />
                      {pack.provider === "modrinth" ? "Modrinth" : "CurseForge"}
                    </span>
                  ) : (
                    <span className="pack-provider">Local archive</span>
                  )}
                  <PackVersion
                    pack={pack}
                    disabled={locked || dirty}
                    onChange={() => setVersionOpen(true)}
                  />
                  <UnlinkButton
                    packName={pack.name}
                    onUnlink={unlinkAvailable ? () => setUnlinkOpen(true) : undefined}
                  />
                </>
              ) : null}
              {status ? (
                <Tooltip
                  content={
                    status.has_played ? formatPlaytimeLong(status.playtime_seconds) : "Never played"
                  }
                >
                  <span className="instance-playtime" tabIndex={0}>
                    <svg
                      width="14"
                      height="14"
                      viewBox="0 0 24 24"
                      fill="none"
                      stroke="currentColor"
                      strokeWidth="1.7"
                      strokeLinecap="round"
                      aria-hidden="true"
                    >
                      <circle cx="12" cy="12" r="9" />
                      <path d="M12 7v5l3 2" />
                    </svg>
                    {status.has_played
                      ? `${formatPlaytimeShort(status.playtime_seconds)} played`
                      : "Never"}
                  </span>
                </Tooltip>
              ) : null}
            </p>
          </div>
        </div>
        <div className="instance-header-actions">
          <LaunchButton
            instance={instance}
            withMenu
            beforeLaunch={saveBeforeLaunch}
            disabled={runner.busy}
          />
          <InstanceMoreMenu
            instanceId={instance.id}
            removeLabel="Delete instance…"
            removeDisabled={locked}
            onRemove={() => setDeleteOpen(true)}
            extraItems={
              <>
                {packVersionChangeable(pack) ? (
                  <Menu.Item
                    className="menu-item"
                    disabled={locked || dirty}
                    onClick={() => setVersionOpen(true)}
                  >
                    <ActionIcon name="history" />
                    Change modpack version…
                  </Menu.Item>
                ) : null}
                {pack ? (
                  <Menu.Item
                    className="menu-item"
                    disabled={!unlinkAvailable}
                    onClick={() => setUnlinkOpen(true)}
                  >
                    <ActionIcon name="unlink" />
                    Unlink modpack…
                  </Menu.Item>
                ) : null}
                <Menu.Item
                  className="menu-item"
                  disabled={!native}
                  onClick={() => void openFolder(instance.id)}
                >
                  <ActionIcon name="folder" />
                  Open folder
                </Menu.Item>
                <Menu.Item className="menu-item" onClick={() => void copyPath(instance.directory)}>
                  <ActionIcon name="copy" />
                  Copy path
                </Menu.Item>
              </>
            }
          />
        </div>
      </header>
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
      <nav
        className="instance-tabs"
        aria-label="Instance sections"
        style={{ "--tab-index": tabIndex } as React.CSSProperties}
      >
        <span className="instance-tab-indicator" aria-hidden="true" />
        {TABS.map((entry) => (
          <Link
            key={entry.id}
            to="/instances/$instanceId"
            params={{ instanceId: instance.id }}
            search={{ tab: entry.id, ...(search.content ? { content: search.content } : {}) }}
            className={entry.id === tab ? "active" : undefined}
            aria-current={entry.id === tab ? "page" : undefined}
          >
            {entry.label}
            {entry.id === "mods" ? (
              <span className="instance-tab-count">
                <CrossfadeText value={count ?? "…"} />
              </span>
            ) : null}
          </Link>
        ))}
      </nav>
      {TABS.map((entry) =>
        visited.has(entry.id) ? (
          <div key={entry.id} className="instance-tab-panel" hidden={entry.id !== tab}>
            {entry.id === "overview" ? (
              <InstanceOverview instance={instance} beforeLaunch={saveBeforeLaunch} />
            ) : null}
            {entry.id === "mods" ? (
              <div className="instance-mods-tab">
                <ContentPanel
                  key={`${instance.directory}:${instance.game_version}:${instance.loader.kind}:${contentKind}`}
                  instanceId={instance.id}
                  kind={contentKind}
                  gameVersion={instance.game_version}
                  loader={instance.loader.kind}
                  instanceKey={JSON.stringify([
                    instance.game_version,
                    instance.loader.kind,
                    pack?.release_id ?? null,
                    !!pack,
                  ])}
                  disabled={locked}
                  importDisabled={busy}
                  vanilla={instance.loader.kind === "vanilla"}
                  active={tab === "mods"}
                  viewBase={pack ? viewBase : undefined}
                  packName={pack?.name}
                  onKindChange={(next) =>
                    void navigate({
                      to: "/instances/$instanceId",
                      params: { instanceId: instance.id },
                      search: { tab: "mods", content: next },
                      replace: true,
                    })
                  }
                  onViewChange={setViewBase}
                  onUnlink={unlinkAvailable ? () => setUnlinkOpen(true) : undefined}
                />
              </div>
            ) : null}
            {entry.id === "settings" ? (
              <div className="instance-settings">
                <InstanceSettingsForm
                  record={instance}
                  edited={edited}
                  texts={texts}
                  versions={versions}
                  locked={locked}
                  dirty={dirty}
                  pending={pending}
                  loaded={loaded}
                  loading={loading}
                  patch={patch}
                  setTexts={setTexts}
                  onSave={() => void runner.run(save)}
                  onRevert={() => {
                    setEdited(instance);
                    setTexts(textsOf(instance));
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
      {packVersionChangeable(pack) ? (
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
      <DialogFrame
        open={unlinkOpen}
        title="Unlink this modpack?"
        onClose={() => !runner.busy && setUnlinkOpen(false)}
      >
        <p>
          <strong>Unlinking is permanent.</strong> {instance.name} becomes a regular instance and
          can no longer receive modpack updates.
        </p>
        <p>
          You keep your <strong>worlds and installed files</strong>. You can edit the bundled
          content and change the loader settings.
        </p>
        <div className="actions">
          <Button disabled={runner.busy} onClick={() => setUnlinkOpen(false)}>
            Cancel
          </Button>
          <Button className="danger-button" disabled={runner.busy} onClick={unlink}>
            Unlink modpack
          </Button>
        </div>
      </DialogFrame>
      <ConfirmDialog
        open={blocker.status === "blocked"}
        title="Leave without saving?"
        description="Your changes to this instance haven’t been saved."
        onCancel={() => blocker.reset?.()}
        onConfirm={() => blocker.proceed?.()}
      />
    </main>
  );
}

function InstanceOverview({
  instance,
  beforeLaunch,
}: {
  instance: Instance;
  beforeLaunch: () => Promise<void>;
}) {
  const recent = useLauncher((data) => data.recent);
  const [query, setQuery] = useState("");
  const plays = useMemo(
    () =>
      recent.entries.filter(
        (play) => play.instance_id === instance.id && play.game_version === instance.game_version,
      ),
    [recent.entries, instance.id, instance.game_version],
  );
  const shown = useMemo(
    () => fuzzyFilter(plays, query, (play: RecentPlay) => play.target),
    [plays, query],
  );
  return (
    <div className="instance-overview">
      <CollapsibleSection
        title="Recently played"
        search={{ value: query, onValueChange: setQuery }}
      >
        {recent.error ? (
          <p role="alert" className="error">
            Couldn’t load recent games. {recent.error}
          </p>
        ) : null}
        <div className="instance-recent-list">
          {shown.map((play) => (
            <QuickPlayCard
              key={play.id}
              entry={{
                id: play.id,
                name: play.name,
                icon: play.icon ?? null,
                lastPlayed: play.last_played,
                ...(play.kind === "multiplayer"
                  ? { recentServerId: play.id, address: play.target }
                  : {}),
                badge: play.kind === "multiplayer" ? "server" : "singleplayer",
                description: "",
                lastPlayedLabel: formatTimeAgo(play.last_played, recent.now),
              }}
              action={
                <LaunchButton instance={instance} recent={play.id} beforeLaunch={beforeLaunch} />
              }
            />
          ))}
        </div>
        {recent.loading && plays.length === 0 ? (
          <div className="recent-loading" role="status" aria-label="Loading recently played">
            <span className="sr-only">Loading recently played…</span>
            <span className="recent-placeholder" />
            <span className="recent-placeholder" />
          </div>
        ) : null}
        {!recent.loading && !recent.error && shown.length === 0 ? (
          query.trim() !== "" ? (
            <EmptyState
              icon="search"
              title="No matching servers or worlds"
              action={<Button onClick={() => setQuery("")}>Clear search</Button>}
            />
          ) : (
            <EmptyState icon="history" title="Nothing played recently" />
          )
        ) : null}
      </CollapsibleSection>
    </div>
  );
}
