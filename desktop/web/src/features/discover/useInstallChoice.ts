// What the install dialog would install where: the provider, the instance it goes into, the
// version, the dependencies it brings, and why it cannot be installed yet.
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import {
  membersOf,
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
import { workingJobOf } from "../../store/jobs";
import { useLauncher, useLauncherActions } from "../../store/provider";
import {
  useDependencyPreview,
  usePackVersions,
  useTargetChecks,
  type Release,
} from "./installChecks";

export function useInstallChoice({
  project,
  release,
  instanceId,
  search,
}: {
  project: CatalogueHit;
  release: Release | undefined;
  instanceId: string | undefined;
  search: DiscoverSearch;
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

  const workingJob = target ? workingJobOf(jobs, target.id) : undefined;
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

  return {
    native,
    instances,
    members,
    member,
    provider,
    setProvider,
    kind,
    pack,
    shown,
    results,
    target,
    setPicked,
    installed,
    versions,
    versionsError,
    loading,
    chosen,
    choose: (id: string) => setChoice({ key: versionKey, id }),
    retryVersions: () => setRetry((count) => count + 1),
    busy,
    dependencies,
    dependenciesReady,
    loadingText,
    statusMessage,
    open,
    close,
    install,
  };
}
