// Installs a catalogue project: for content, into an instance it fits (ranked, checked and
// previewed here); for a modpack, as a new instance through the pack tracker.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useId, useMemo, useState } from "react";
import { errorText } from "../../bridge/errors";
import * as commands from "../../bridge/commands";
import {
  membersOf,
  PROVIDER_NAMES,
  type CatalogueHit,
  type DiscoverSearch,
  type Provider,
} from "../../lib/catalogue";
import {
  checkTargets,
  chosenVersion,
  defaultTarget,
  needsDependencyPreview,
  rankCandidates,
  shownOrder,
  type Candidate,
  type CheckResult,
  type TargetVersion,
} from "../../lib/installTargets";
import { instanceBusyReason } from "../../lib/statuses";
import { loaderWord } from "../../lib/tags";
import { useLauncher, useLauncherActions } from "../../store/provider";
import { Button, Select } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { Disclosure } from "../../ui/feedback";
import { AssetIcon, InstanceArtwork, LoaderIcon } from "../../ui/icons";
import { ProjectIcon } from "./DiscoverResults";
import { loadProjectVersions } from "./projectData";
import { versionOption } from "../../ui/tags";
import { ArtworkList } from "../content/artwork";
import { onContentChanged } from "../../lib/contentEvents";

export interface Release {
  provider: Provider;
  version: string;
}

const NOUNS: Record<string, string> = {
  mod: "mod",
  modpack: "modpack",
  resourcepack: "resource pack",
  datapack: "data pack",
  shader: "shader",
};

const fileName = (path: string) => path.split(/[\\/]/).at(-1) ?? "";

export function InstallDialog({
  project,
  release,
  instanceId,
  search,
  onClose,
}: {
  project: CatalogueHit;
  release?: Release | undefined;
  instanceId?: string | undefined;
  search: DiscoverSearch;
  onClose: () => void;
}) {
  const launcher = useLauncherActions();
  const routerNavigate = useNavigate();
  const native = useLauncher((data) => data.native);
  const instances = useLauncher((data) => data.instances);
  const recent = useLauncher((data) => data.recent.entries);
  const statuses = useLauncher((data) => data.statuses);
  const statusError = useLauncher((data) => data.statusError);
  const jobs = useLauncher((data) => data.jobs);
  const [open, setOpen] = useState(true);
  const members = membersOf(project);
  const [provider, setProvider] = useState<Provider>(release?.provider ?? members[0]!.provider);
  const member = members.find((entry) => entry.provider === provider) ?? members[0]!;
  const kind = search.type;
  const pack = kind === "modpack";
  const curseforge = provider === "curseforge";
  const memberIds = members.map((entry) => entry.project_id);
  const [retry, setRetry] = useState(0);
  const [changes, setChanges] = useState(0);

  // Install targets
  const candidates = useMemo(
    () => (instanceId ? instances.filter((instance) => instance.id === instanceId) : instances),
    [instances, instanceId],
  );
  const checkKey = JSON.stringify([
    member.project_id,
    memberIds,
    release?.version ?? null,
    curseforge,
    kind,
    retry,
    instanceId ?? null,
    candidates.map((instance) => [
      instance.id,
      instance.name,
      instance.game_version,
      instance.loader.kind,
      recent
        .filter((play) => play.instance_id === instance.id)
        .map((play) => play.last_played)
        .sort()
        .at(-1) ?? "",
    ]),
    changes,
  ]);
  const [run, setRun] = useState<{
    key: string;
    ranking: Candidate[];
    results: Map<string, CheckResult>;
  }>();
  useEffect(() => {
    if (!open || !native || pack) return;
    let alive = true;
    setRun(undefined);
    void (async () => {
      const [played, indexed] = await Promise.all([
        !instanceId && candidates.length >= 2
          ? commands.instanceLastPlayed().catch(() => ({}))
          : Promise.resolve({}),
        commands.indexedProjectMatches(kind, memberIds).catch(() => ({})),
      ]);
      if (!alive) return;
      const ranking = rankCandidates(candidates, recent, played);
      setRun({ key: checkKey, ranking, results: new Map() });
      await checkTargets(
        ranking,
        {
          kind,
          projectId: member.project_id,
          members: memberIds,
          curseforge,
          releaseId: release?.version,
        },
        indexed,
        (id, result) =>
          setRun((held) =>
            held && held.key === checkKey
              ? { ...held, results: new Map(held.results).set(id, result) }
              : held,
          ),
        () => alive,
      );
    })();
    return () => {
      alive = false;
    };
    // The check key holds everything the run depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [checkKey, open, native, pack]);
  useEffect(() => {
    if (!open) return;
    return onContentChanged(() => setChanges((count) => count + 1));
  }, [open]);

  const ranking = run?.key === checkKey ? run.ranking : [];
  const results = run?.key === checkKey ? run.results : new Map<string, CheckResult>();
  const shown = shownOrder(ranking, results);
  const [picked, setPicked] = useState<string>();
  const pickedResult = picked ? results.get(picked) : undefined;
  const target =
    (instanceId ? instances.find((instance) => instance.id === instanceId) : undefined) ??
    (picked && instances.some((instance) => instance.id === picked) && !pickedResult?.installed
      ? instances.find((instance) => instance.id === picked)
      : undefined) ??
    defaultTarget(ranking, results);
  const targetResult = target ? results.get(target.id) : undefined;

  // Pack versions
  const packKey = JSON.stringify([
    provider,
    member.project_id,
    kind,
    search.game,
    search.loaders,
    retry,
  ]);
  const [packVersions, setPackVersions] = useState<{
    key: string;
    versions: TargetVersion[];
    error?: string;
  }>();
  useEffect(() => {
    if (!open || !pack) return;
    let alive = true;
    loadProjectVersions(provider, member.project_id).then(
      (list) => {
        if (!alive) return;
        const kept = release
          ? list.filter((version) => version.id === release.version)
          : list.filter(
              (version) =>
                (search.game === "" || (version.game_versions ?? []).includes(search.game)) &&
                (search.loaders.length === 0 ||
                  (version.loaders ?? []).some((loader) =>
                    search.loaders.includes(loader.toLowerCase()),
                  )),
            );
        setPackVersions({ key: packKey, versions: kept });
      },
      (error: unknown) =>
        alive && setPackVersions({ key: packKey, versions: [], error: errorText(error) }),
    );
    return () => {
      alive = false;
    };
    // The pack key holds everything the list depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [packKey, open, pack]);

  const everyInstalled =
    shown.length > 0 && shown.every((candidate) => results.get(candidate.instance.id)?.installed);
  const installed = !pack && (targetResult?.installed === true || (!target && everyInstalled));
  const packResult = packVersions?.key === packKey ? packVersions : undefined;
  const versions: TargetVersion[] = installed
    ? []
    : pack
      ? (packResult?.versions ?? [])
      : (targetResult?.versions ?? []);
  const versionsError = pack ? packResult?.error : targetResult?.error;
  const loading = !installed && (pack ? !packResult : !targetResult);
  const versionKey = JSON.stringify([
    provider,
    member.project_id,
    kind,
    target?.id ?? search.game,
    target?.game_version,
    target?.loader.kind ?? search.loaders,
    retry,
  ]);
  const [choice, setChoice] = useState<{ key: string; id: string }>();
  const chosen = chosenVersion(versions, choice?.key === versionKey ? choice.id : undefined);

  const workingJob = target
    ? jobs.find((job) => job.state === "working" && job.instanceId === target.id)
    : undefined;
  const busy =
    pack || !target
      ? undefined
      : instanceBusyReason(statuses.get(target.id)?.phase, statusError, workingJob?.title);

  // Dependency preview
  const needed = !!chosen && !pack && needsDependencyPreview(chosen);
  const [dependencyRetry, setDependencyRetry] = useState(0);
  const dependencyKey = JSON.stringify([versionKey, chosen?.id, dependencyRetry]);
  const [preview, setPreview] = useState<{
    key: string;
    list: { project_id: string; id: string; name: string }[];
    error?: string;
  }>();
  useEffect(() => {
    if (!open || !native || !needed || !target || !chosen) return;
    let alive = true;
    commands.contentInstallPlan(target.id, chosen.id, kind, curseforge).then(
      (list) => alive && setPreview({ key: dependencyKey, list }),
      (error: unknown) =>
        alive && setPreview({ key: dependencyKey, list: [], error: errorText(error) }),
    );
    return () => {
      alive = false;
    };
    // The dependency key holds the target, version and retry.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dependencyKey, open, native, needed]);
  const currentPreview = preview?.key === dependencyKey ? preview : undefined;
  const dependenciesReady =
    !needed || (currentPreview !== undefined && currentPreview.error === undefined);

  const loadingText = loading
    ? pack || target
      ? "Loading versions…"
      : "Checking compatible instances…"
    : needed && !currentPreview
      ? "Checking dependencies…"
      : undefined;
  const statusMessage = installed
    ? target
      ? "Already installed in this instance."
      : "Already installed in every instance."
    : (loadingText ??
      (chosen ? busy : versionsError ? undefined : "No compatible versions for this instance."));

  const close = () => setOpen(false);
  const install = () => {
    if (!chosen || !dependenciesReady || busy !== undefined || !native) return;
    if (pack) {
      const id = launcher.packs.start({
        source: curseforge ? { curseforge: chosen.id } : { modrinth: chosen.id },
        title: project.title,
        icon: member.icon_url ?? undefined,
        version: chosen.name,
      });
      close();
      void routerNavigate({ to: "/instances/$instanceId", params: { instanceId: id } });
      return;
    }
    if (!target) return;
    launcher.installContent(
      { kind: kind as "mod", curseforge, id: target.id, version: chosen.id, projects: memberIds },
      project.title,
      member.icon_url ?? undefined,
      true,
    );
    close();
  };

  const noun = NOUNS[kind] ?? kind;
  const statusId = useId();
  const targetOptions = shown.map(({ instance }) => {
    const result = results.get(instance.id);
    const loader = loaderWord(instance.loader.kind);
    const note = result?.installed
      ? `${project.title} is already installed in ${instance.name}.`
      : result?.error
        ? `Couldn’t check compatibility: ${result.error}`
        : result && result.versions.length === 0
          ? release
            ? "This release is incompatible with this instance."
            : `No compatible version for Minecraft ${instance.game_version} / ${loader}.`
          : undefined;
    return {
      value: instance.id,
      label: `${instance.name} · ${instance.game_version} · ${loader}`,
      disabled: !result || result.installed === true || result.versions.length === 0,
      content: (
        <span className="install-target-option">
          <span className="install-target-art">
            <InstanceArtwork
              source={instance.icon_url}
              fallback={<AssetIcon icon="iteration/imgImagesmode.svg" size={14} />}
            />
          </span>
          <span className="install-target-name">{instance.name}</span>
          <span className="install-target-version">
            <span role="img" aria-label={loader} title={loader}>
              <LoaderIcon loader={instance.loader.kind} />
            </span>
            {instance.game_version}
          </span>
          {note ? <small className="install-target-note">{note}</small> : null}
        </span>
      ),
    };
  });

  let body;
  if (!native)
    body = <p className="dialog-notice">Open the desktop app to install this project.</p>;
  else if (!pack && instances.length === 0)
    body = (
      <>
        <p className="dialog-notice">
          {kind === "mod"
            ? "Create a modded instance to install mods."
            : "Create an instance to install content."}
        </p>
        <Button
          className="secondary"
          onClick={() => {
            close();
            void routerNavigate({ to: "/" });
          }}
        >
          Go to library
        </Button>
      </>
    );
  else
    body = (
      <>
        {members.length > 1 ? (
          <Select
            label="Provider"
            showLabel
            value={provider}
            disabled={!!release}
            options={members.map((entry) => ({
              value: entry.provider,
              label: PROVIDER_NAMES[entry.provider],
            }))}
            onValueChange={(value) => setProvider(value as Provider)}
          />
        ) : null}
        {!pack && !instanceId ? (
          <Select
            label="Install into"
            showLabel
            searchable
            popupClassName="install-target-popup"
            value={target?.id ?? ""}
            disabled={shown.length === 0}
            placeholder={installed ? "Already installed" : "Checking compatibility…"}
            options={targetOptions}
            onValueChange={setPicked}
          />
        ) : null}
        <Select
          label="Version"
          showLabel
          searchable
          popupClassName="pack-version-popup"
          value={loading ? "" : (chosen?.id ?? "")}
          disabled={!!release || loading || versions.length === 0 || !!versionsError}
          placeholder={
            installed
              ? "Already installed"
              : loading
                ? "Loading versions…"
                : versionsError
                  ? "Couldn’t load versions"
                  : "No compatible versions"
          }
          options={versions.map((version) => versionOption(version, pack ? "pack" : "instance"))}
          onValueChange={(id) => setChoice({ key: versionKey, id })}
        />
        {versionsError ? (
          <p role="alert" className="error">
            {versionsError}{" "}
            <button
              type="button"
              className="text-button"
              onClick={() => setRetry((count) => count + 1)}
            >
              Retry
            </button>
          </p>
        ) : null}
        {!pack ? (
          <div className="install-dependency-status">
            <p role="status" id={statusId}>
              {statusMessage ??
                (currentPreview?.error ? (
                  <>
                    {currentPreview.error}{" "}
                    <button
                      type="button"
                      className="text-button"
                      onClick={() => setDependencyRetry((count) => count + 1)}
                    >
                      Retry
                    </button>
                  </>
                ) : null)}
            </p>
            {!statusMessage &&
            currentPreview &&
            !currentPreview.error &&
            currentPreview.list.length > 0 &&
            target ? (
              <Disclosure
                key={dependencyKey}
                title={`Required ${currentPreview.list.length === 1 ? "dependency" : "dependencies"} (${currentPreview.list.length})`}
              >
                <ArtworkList
                  instanceId={target.id}
                  kind={kind}
                  items={currentPreview.list.map((dependency) => ({
                    id: dependency.id,
                    name: dependency.name,
                    artwork: {
                      key: `project:${dependency.project_id}`,
                      project: dependency.project_id,
                    },
                  }))}
                />
              </Disclosure>
            ) : null}
          </div>
        ) : null}
        {kind === "datapack" ? (
          <p className="hint">
            Staged in the instance’s datapacks folder. Copy it into a world’s datapacks folder to
            use it.
          </p>
        ) : null}
        {kind === "shader" ? (
          <p className="hint">
            Select it in Minecraft using a compatible shader loader, such as Iris or OptiFine.
          </p>
        ) : null}
      </>
    );

  return (
    <DialogFrame
      open={open}
      title={`Install ${noun}`}
      onClose={close}
      onClosed={onClose}
      className="install-dialog"
    >
      <div className="install-project-summary">
        <ProjectIcon hit={member} />
        <div>
          <h3>{project.title}</h3>
          <p className="hint">by {member.author}</p>
        </div>
      </div>
      {body}
      <div className="dialog-actions">
        <Button className="secondary" onClick={close}>
          Cancel
        </Button>
        {native && (pack || instances.length > 0) ? (
          <Button
            className="primary"
            disabled={!chosen || !dependenciesReady || busy !== undefined}
            aria-busy={loadingText !== undefined}
            aria-describedby={pack ? undefined : statusId}
            onClick={install}
          >
            {pack ? (loading ? "Loading versions…" : "Create pack instance") : `Install ${noun}`}
          </Button>
        ) : null}
      </div>
    </DialogFrame>
  );
}

export function ImportPacksDialog({
  open,
  paths,
  onClose,
}: {
  open: boolean;
  paths: string[];
  onClose: () => void;
}) {
  const launcher = useLauncherActions();
  const routerNavigate = useNavigate();
  const importAll = () => {
    const ids = paths.map((path) =>
      launcher.packs.start({ source: { local: path }, title: fileName(path) || "Local pack" }),
    );
    onClose();
    if (ids[0])
      void routerNavigate({ to: "/instances/$instanceId", params: { instanceId: ids[0] } });
  };
  return (
    <DialogFrame open={open} title="Import modpacks" onClose={onClose}>
      <ul className="import-pack-list">
        {paths.map((path) => (
          <li key={path}>{fileName(path)}</li>
        ))}
      </ul>
      <div className="dialog-actions">
        <Button className="secondary" onClick={onClose}>
          Cancel
        </Button>
        <Button className="primary" disabled={paths.length === 0} onClick={importAll}>
          Import modpacks
        </Button>
      </div>
    </DialogFrame>
  );
}
