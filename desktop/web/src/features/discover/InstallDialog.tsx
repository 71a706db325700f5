// Installs a catalogue project: for content, into an instance it fits (ranked, checked and
// previewed here); for a modpack, as a new instance through the pack tracker.
import { useNavigate } from "@tanstack/react-router";
import { useId, useState } from "react";
import {
  membersOf,
  PROVIDER_NAMES,
  type CatalogueHit,
  type DiscoverSearch,
  type Provider,
} from "../../lib/catalogue";
import {
  chosenVersion,
  defaultTarget,
  needsDependencyPreview,
  shownOrder,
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
import { versionOption } from "../../ui/tags";
import { DependencyArtworkList } from "../content/artwork";
import {
  useDependencyPreview,
  usePackVersions,
  useTargetChecks,
  type Release,
} from "./installChecks";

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

  const { ranking, results } = useTargetChecks({
    open,
    native,
    kind,
    instanceId,
    projectId: member.project_id,
    memberIds,
    release,
    curseforge,
    retry,
  });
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

  const packResult = usePackVersions({
    open,
    pack,
    provider,
    projectId: member.project_id,
    kind,
    search,
    release,
    retry,
  });

  const everyInstalled =
    shown.length > 0 && shown.every((candidate) => results.get(candidate.instance.id)?.installed);
  const installed = !pack && (targetResult?.installed === true || (!target && everyInstalled));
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

  const needed = !!chosen && !pack && needsDependencyPreview(chosen);
  const dependencies = useDependencyPreview({
    open,
    native,
    needed,
    target,
    chosen,
    kind,
    curseforge,
    versionKey,
  });
  const currentPreview = dependencies.preview;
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
                    <button type="button" className="text-button" onClick={dependencies.retry}>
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
                key={dependencies.key}
                title={`Required ${currentPreview.list.length === 1 ? "dependency" : "dependencies"} (${currentPreview.list.length})`}
              >
                <DependencyArtworkList
                  instanceId={target.id}
                  kind={kind}
                  dependencies={currentPreview.list}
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
      <div className="actions">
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
      <div className="actions">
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
