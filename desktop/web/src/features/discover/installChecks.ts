// What the install dialog checks before it offers an install: which instances the project fits
// and their versions, a modpack's versions, and the dependencies a chosen version brings. Each
// answer is kept under the key of everything it depends on, so a stale answer is never shown.
import { useEffect, useMemo, useState } from "react";
import { errorText } from "../../bridge/errors";
import * as commands from "../../bridge/commands";
import type { Instance } from "../../bridge/records";
import type { DiscoverSearch, Kind, Provider } from "../../lib/catalogue";
import { onContentChanged } from "../../lib/contentEvents";
import {
  checkTargets,
  rankCandidates,
  type Candidate,
  type CheckResult,
  type TargetVersion,
} from "../../lib/installTargets";
import { useLauncher } from "../../store/provider";
import { loadProjectVersions } from "./projectData";

export interface Release {
  provider: Provider;
  version: string;
}

/**
 * Ranks the instances the project could go into and checks each one's compatible versions, again
 * after every content change while the dialog is open.
 */
export function useTargetChecks({
  open,
  native,
  kind,
  instanceId,
  projectId,
  memberIds,
  release,
  curseforge,
  retry,
}: {
  open: boolean;
  native: boolean;
  kind: Kind;
  instanceId: string | undefined;
  projectId: string;
  memberIds: string[];
  release: Release | undefined;
  curseforge: boolean;
  retry: number;
}) {
  const instances = useLauncher((data) => data.instances);
  const recent = useLauncher((data) => data.recent.entries);
  const [changes, setChanges] = useState(0);
  const pack = kind === "modpack";
  const candidates = useMemo(
    () => (instanceId ? instances.filter((instance) => instance.id === instanceId) : instances),
    [instances, instanceId],
  );
  const checkKey = JSON.stringify([
    projectId,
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
          projectId: projectId,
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
  return { ranking, results };
}

/** A modpack's versions that fit the search, or only the release the player chose. */
export function usePackVersions({
  open,
  pack,
  provider,
  projectId,
  kind,
  search,
  release,
  retry,
}: {
  open: boolean;
  pack: boolean;
  provider: Provider;
  projectId: string;
  kind: Kind;
  search: DiscoverSearch;
  release: Release | undefined;
  retry: number;
}) {
  const packKey = JSON.stringify([
    provider,
    projectId,
    kind,
    search.game,
    search.loaders,
    release?.version ?? null,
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
    loadProjectVersions(provider, projectId).then(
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
  return packVersions?.key === packKey ? packVersions : undefined;
}

/** The dependencies that installing `chosen` into `target` would add, while `needed`. */
export function useDependencyPreview({
  open,
  native,
  needed,
  target,
  chosen,
  kind,
  curseforge,
  versionKey,
}: {
  open: boolean;
  native: boolean;
  needed: boolean;
  target: Instance | undefined;
  chosen: TargetVersion | undefined;
  kind: Kind;
  curseforge: boolean;
  versionKey: string;
}) {
  const pack = kind === "modpack";
  const [dependencyRetry, setDependencyRetry] = useState(0);
  const dependencyKey = JSON.stringify([versionKey, chosen?.id, dependencyRetry]);
  const [preview, setPreview] = useState<{
    key: string;
    list: { project_id: string; id: string; name: string }[];
    error?: string;
  }>();
  useEffect(() => {
    if (!open || !native || !needed || pack || !target || !chosen) return;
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
  return {
    key: dependencyKey,
    preview: currentPreview,
    retry: () => setDependencyRetry((count) => count + 1),
  };
}
