// Which instances a catalogue project can be installed into: every candidate is ranked by when
// it was last played, then checked by up to four workers that share version look-ups between
// instances of the same game version and loader.
import * as commands from "../bridge/commands";
import type { ContentKind, Instance, RecentPlay } from "../bridge/records";
import { ExpiringCache } from "./expiringCache";
import { errorText } from "../bridge/errors";

export interface TargetVersion {
  id: string;
  name: string;
  version_number?: string | null;
  version_type?: string | null;
  game_versions?: string[] | null;
  loaders?: string[] | null;
  dependencies?: { dependency_type: string }[] | null;
}

export type CheckResult =
  | { versions: TargetVersion[]; installed: boolean; error?: undefined }
  | { versions: []; installed?: undefined; error: string };

export interface Candidate {
  instance: Instance;
  lastPlayed: number;
}

export interface TargetRequest {
  kind: ContentKind;
  projectId: string;
  members: string[];
  curseforge: boolean;
  releaseId?: string | undefined;
}

const compatible = new ExpiringCache<string, TargetVersion[]>(60_000, 32);

const parsedTime = (text: string) => {
  const value = Date.parse(text);
  return Number.isNaN(value) ? 0 : value;
};

/** Latest played first, then by name in the locale's order. */
export function rankCandidates(
  instances: readonly Instance[],
  recent: readonly RecentPlay[],
  native: Record<string, number>,
): Candidate[] {
  const candidates = instances.map((instance) => {
    const played = recent
      .filter((play) => play.instance_id === instance.id)
      .reduce((latest, play) => Math.max(latest, parsedTime(play.last_played)), 0);
    return { instance, lastPlayed: Math.max(played, native[instance.id] ?? 0) };
  });
  return candidates.sort(
    (a, b) => b.lastPlayed - a.lastPlayed || a.instance.name.localeCompare(b.instance.name),
  );
}

const groupOf = (result: CheckResult | undefined) =>
  result === undefined ? 1 : result.installed ? 3 : result.versions.length > 0 ? 0 : 2;

/** Compatible first, then unchecked, incompatible and installed, keeping the ranking within each. */
export function shownOrder(
  ranking: readonly Candidate[],
  results: ReadonlyMap<string, CheckResult>,
) {
  return ranking
    .map((candidate, index) => ({
      candidate,
      index,
      group: groupOf(results.get(candidate.instance.id)),
    }))
    .sort((a, b) => a.group - b.group || a.index - b.index)
    .map((entry) => entry.candidate);
}

/** The instance to install into when the user picked none, or undefined while it is not known. */
export function defaultTarget(
  ranking: readonly Candidate[],
  results: ReadonlyMap<string, CheckResult>,
): Instance | undefined {
  const first = ranking.find((candidate) => {
    const group = groupOf(results.get(candidate.instance.id));
    return group === 0 || group === 1;
  });
  if (first) return groupOf(results.get(first.instance.id)) === 0 ? first.instance : undefined;
  return shownOrder(ranking, results).find(
    (candidate) => !results.get(candidate.instance.id)?.installed,
  )?.instance;
}

/** Checks one candidate: its compatible versions and whether the project is already there. */
export async function checkCandidate(
  instance: Instance,
  request: TargetRequest,
  indexed: Record<string, boolean>,
): Promise<CheckResult> {
  const knownInstalled = indexed[instance.id];
  const loader = request.kind === "mod" ? instance.loader.kind : "";
  const lookup = JSON.stringify([
    request.projectId,
    request.curseforge,
    request.kind,
    instance.game_version,
    loader,
  ]);
  const versions: Promise<TargetVersion[]> =
    knownInstalled === true || (request.kind === "mod" && instance.loader.kind === "vanilla")
      ? Promise.resolve([])
      : compatible.get(lookup, () =>
          commands.contentVersions(
            instance.id,
            request.projectId,
            request.curseforge,
            request.kind,
          ),
        );
  const installed: Promise<boolean> =
    knownInstalled !== undefined
      ? Promise.resolve(knownInstalled)
      : commands.checkProjectMembership(instance.id, request.kind, request.members);
  const [versionAnswer, installedAnswer] = await Promise.allSettled([versions, installed]);
  if (installedAnswer.status === "rejected")
    return { versions: [], error: errorText(installedAnswer.reason) };
  if (!installedAnswer.value && versionAnswer.status === "rejected")
    return { versions: [], error: errorText(versionAnswer.reason) };
  const list = versionAnswer.status === "fulfilled" ? versionAnswer.value : [];
  return {
    versions: request.releaseId ? list.filter((version) => version.id === request.releaseId) : list,
    installed: installedAnswer.value,
  };
}

/** Runs the checks of a ranking with up to four workers, publishing each result as it arrives. */
export async function checkTargets(
  ranking: readonly Candidate[],
  request: TargetRequest,
  indexed: Record<string, boolean>,
  publish: (id: string, result: CheckResult) => void,
  alive: () => boolean,
): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < ranking.length && alive()) {
      const candidate = ranking[next++]!;
      const result = await checkCandidate(candidate.instance, request, indexed);
      if (alive()) publish(candidate.instance.id, result);
    }
  };
  await Promise.all(Array.from({ length: Math.min(4, ranking.length) }, worker));
}

/** Whether installing a version needs a dependency preview first. */
export const needsDependencyPreview = (version: TargetVersion) =>
  !version.dependencies ||
  version.dependencies.some(
    (dependency) =>
      dependency.dependency_type === "required" || dependency.dependency_type === "incompatible",
  );

/** The user's choice when it is still offered, else the first release, else the first version. */
export function chosenVersion(versions: readonly TargetVersion[], choice: string | undefined) {
  return (
    versions.find((version) => version.id === choice) ??
    versions.find((version) => version.version_type === "release") ??
    versions[0]
  );
}
