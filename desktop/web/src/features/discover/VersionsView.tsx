// The Versions and Changelog tabs of a project: every version of one provider project, newest
// first, as a paged table or as a timeline of release notes.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../../bridge/errors";
import * as commands from "../../bridge/commands";
import type { VersionRecord } from "../../bridge/records";
import {
  compactNumber,
  groupedNumber,
  PROVIDER_NAMES,
  type CatalogueHit,
  type Provider,
} from "../../lib/catalogue";
import { Button, Select } from "../../ui/controls";
import { EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { DescriptionSkeleton, DescriptionView } from "./DescriptionView";
import { Pagination } from "./Pagination";
import type { Release } from "./installChecks";
import {
  downloadCounts,
  loadProjectVersions,
  loadReleaseNotes,
  projectVersions,
  statisticsPages,
} from "./projectData";
import { LoaderTag, ReleaseTypeTag } from "../../ui/tags";

const ROWS = 25;
const STEP = 5;
const STATS_PAGE = 50;

export function formatReleaseDate(text: string | null | undefined): string | undefined {
  const parsed = text ? Date.parse(text) : NaN;
  if (Number.isNaN(parsed)) return undefined;
  return new Intl.DateTimeFormat(undefined, { dateStyle: "medium" }).format(parsed);
}

/** The download counts of one table page of CurseForge versions, from the website's statistics. */
export async function curseForgeCounts(
  project: string,
  versions: readonly VersionRecord[],
  offset: number,
) {
  const slice = versions.slice(offset, offset + ROWS);
  const key = [project, ...slice.map((version) => version.id)].join("/");
  return downloadCounts.get(key, async () => {
    const wanted = new Set(slice.map((version) => version.id));
    const oldest = Date.parse(slice.at(-1)?.date_published ?? "");
    const found = new Map<string, number>();
    let page = Math.floor(offset / STATS_PAGE);
    let previousLast: number | undefined;
    for (;;) {
      const files = await statisticsPages.get(`${project}/${page}`, () =>
        commands.curseForgeVersionDownloads(project, page),
      );
      for (const file of files) {
        const id = `cf:${file.id}`;
        if (wanted.delete(id)) found.set(id, file.totalDownloads);
      }
      const last = files.at(-1);
      if (
        wanted.size === 0 ||
        !last ||
        files.length < STATS_PAGE ||
        last.id === previousLast ||
        Number.isNaN(oldest) ||
        Date.parse(last.dateCreated) < oldest
      )
        break;
      previousLast = last.id;
      page += 1;
    }
    return found;
  });
}

function useReleases(provider: Provider, project: string) {
  const [versions, setVersions] = useState<VersionRecord[] | undefined>(() =>
    projectVersions.peek(project),
  );
  const [failure, setFailure] = useState<string>();
  const [retry, setRetry] = useState(0);
  useEffect(() => {
    let alive = true;
    loadProjectVersions(provider, project).then(
      (list) => alive && setVersions(list),
      (error: unknown) => alive && setFailure(errorText(error).replace(/^Error: /, "")),
    );
    return () => {
      alive = false;
    };
  }, [provider, project, retry]);
  return {
    versions,
    failure,
    again: () => {
      setFailure(undefined);
      setRetry((count) => count + 1);
    },
  };
}

function ReleasesState({
  failure,
  again,
  empty,
}: {
  failure: string | undefined;
  again: () => void;
  empty: boolean;
}) {
  if (failure)
    return (
      <EmptyState
        icon="issue"
        title="Couldn’t load versions"
        description={failure}
        action={
          <Button className="secondary" onClick={again}>
            Try again
          </Button>
        }
      />
    );
  if (empty) return <EmptyState icon="history" title="No versions available" />;
  return null;
}

const gameList = (version: VersionRecord, provider: Provider) =>
  (version.game_versions ?? []).filter((game) => provider !== "curseforge" || /\d/.test(game));

function VersionsTable({
  member,
  onInstall,
}: {
  member: CatalogueHit;
  onInstall: ((release: Release) => void) | undefined;
}) {
  const { versions, failure, again } = useReleases(member.provider, member.project_id);
  const [chosen, setChosen] = useState(1);
  const [counts, setCounts] = useState<Map<string, number>>();
  const scroll = useRef<HTMLDivElement>(null);
  const pages = Math.max(1, Math.ceil((versions?.length ?? 0) / ROWS));
  const page = Math.min(Math.max(1, chosen), pages);
  const offset = (page - 1) * ROWS;
  useEffect(() => {
    if (member.provider !== "curseforge" || !versions || versions.length === 0) return;
    let alive = true;
    curseForgeCounts(member.project_id, versions, offset).then(
      (map) => alive && setCounts(map),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [member.provider, member.project_id, versions, offset]);
  const problem = <ReleasesState failure={failure} again={again} empty={versions?.length === 0} />;
  if (failure || versions?.length === 0) return problem;
  const rows = versions?.slice(offset, offset + ROWS);
  const countOf = (version: VersionRecord) =>
    counts?.get(version.id) ?? version.downloads ?? undefined;
  const downloads = (version: VersionRecord) => {
    const count = countOf(version);
    return count === undefined ? (
      "—"
    ) : (
      <span title={`${groupedNumber(count)} downloads`}>{compactNumber(count)}</span>
    );
  };
  return (
    <div className="version-results-card">
      <div className="version-results-scroll" ref={scroll}>
        <table
          className="project-versions-table"
          aria-label={`${member.title} versions on ${PROVIDER_NAMES[member.provider]}`}
        >
          <thead>
            <tr>
              <th>Version</th>
              <th className="version-type-cell">Type</th>
              <th className="version-game-cell">Minecraft</th>
              <th className="version-loader-cell">Loader</th>
              <th className="version-date-cell">Published</th>
              <th className="version-downloads-cell">Downloads</th>
              {onInstall ? (
                <th className="version-action-cell">
                  <span className="sr-only">Install</span>
                </th>
              ) : null}
            </tr>
          </thead>
          <tbody>
            {rows
              ? rows.map((version) => {
                  const games = gameList(version, member.provider);
                  const loaders = [
                    ...new Set((version.loaders ?? []).map((loader) => loader.toLowerCase())),
                  ];
                  const date = formatReleaseDate(version.date_published);
                  return (
                    <tr key={version.id}>
                      <th scope="row">
                        <span className="version-title" title={version.name}>
                          {version.name}
                        </span>
                        <span className="version-compact-meta">
                          {version.version_type ? (
                            <ReleaseTypeTag type={version.version_type} />
                          ) : (
                            "—"
                          )}
                          <span className="version-compact-date">{date ?? "—"}</span>
                          <span className="version-compact-downloads">
                            <ActionIcon name="download" /> {downloads(version)}
                            <span className="sr-only"> downloads</span>
                          </span>
                        </span>
                      </th>
                      <td className="version-type-cell">
                        {version.version_type ? (
                          <ReleaseTypeTag type={version.version_type} />
                        ) : (
                          "—"
                        )}
                      </td>
                      <td className="version-game-cell">
                        {games.length === 0 ? (
                          "—"
                        ) : games.length === 1 ? (
                          games[0]
                        ) : (
                          <>
                            {games[0]}{" "}
                            <Tooltip content={games.join(", ")}>
                              <span className="version-more-games" tabIndex={0}>
                                +{games.length - 1}
                              </span>
                            </Tooltip>
                          </>
                        )}
                      </td>
                      <td className="version-loader-cell">
                        {loaders.length === 0 ? (
                          "—"
                        ) : (
                          <span className="version-table-loaders">
                            {loaders.map((loader) => (
                              <LoaderTag key={loader} loader={loader} />
                            ))}
                          </span>
                        )}
                      </td>
                      <td className="version-date-cell">
                        {date ? <time dateTime={version.date_published ?? ""}>{date}</time> : "—"}
                      </td>
                      <td className="version-downloads-cell">{downloads(version)}</td>
                      {onInstall ? (
                        <td className="version-action-cell">
                          <Tooltip content="Install this version">
                            <button
                              type="button"
                              className="icon-button"
                              aria-label={`Install ${version.name}`}
                              onClick={() =>
                                onInstall({ provider: member.provider, version: version.id })
                              }
                            >
                              <ActionIcon name="download" />
                            </button>
                          </Tooltip>
                        </td>
                      ) : null}
                    </tr>
                  );
                })
              : Array.from({ length: 8 }, (_, index) => (
                  <tr key={index} className="version-skeleton-row" aria-hidden="true">
                    {[
                      "",
                      "version-type-cell",
                      "version-game-cell",
                      "version-loader-cell",
                      "version-date-cell",
                      "version-downloads-cell",
                    ].map((name) => (
                      <td key={name} className={name}>
                        <span />
                      </td>
                    ))}
                  </tr>
                ))}
          </tbody>
        </table>
      </div>
      <footer className="discovery-results-footer">
        <span className="discovery-result-count">
          {versions ? (
            `${groupedNumber(versions.length)} ${versions.length === 1 ? "version" : "versions"}`
          ) : (
            <span className="skeleton-short-line" />
          )}
        </span>
        <Pagination
          page={page}
          total={pages}
          loading={!versions}
          label="Version pages"
          onPage={(next) => {
            setChosen(next);
            scroll.current?.scrollTo?.({ top: 0 });
          }}
        />
      </footer>
    </div>
  );
}

type Notes = { body: string; comparison: string } | { failure: string };

function ChangelogTimeline({ member }: { member: CatalogueHit }) {
  const { versions, failure, again } = useReleases(member.provider, member.project_id);
  const [count, setCount] = useState(STEP);
  const [notes, setNotes] = useState<Record<string, Notes>>({});
  const [linkError, setLinkError] = useState("");
  const [reload, setReload] = useState(0);
  const shown = versions?.slice(0, count) ?? [];
  useEffect(() => {
    let alive = true;
    for (const version of shown) {
      if (notes[version.id]) continue;
      const loader = loadReleaseNotes(member.provider, member.project_id, version.id);
      if (loader.cached) {
        setNotes((held) => ({ ...held, [version.id]: loader.cached! }));
        continue;
      }
      loader.load().then(
        (value) => alive && setNotes((held) => ({ ...held, [version.id]: value })),
        (error: unknown) =>
          alive &&
          setNotes((held) => ({
            ...held,
            [version.id]: { failure: errorText(error).replace(/^Error: /, "") },
          })),
      );
    }
    return () => {
      alive = false;
    };
    // Loads only what is missing whenever more releases are shown or a failure is forgotten.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [versions, count, reload]);
  if (failure || versions?.length === 0)
    return <ReleasesState failure={failure} again={again} empty={versions?.length === 0} />;
  if (!versions)
    return (
      <div className="changelog-scroll">
        <div className="project-description-card">
          <DescriptionSkeleton />
        </div>
      </div>
    );
  const groups: VersionRecord[][] = [];
  for (const version of shown) {
    const mine = notes[version.id];
    const last = groups.at(-1);
    const previous = last ? notes[last.at(-1)!.id] : undefined;
    if (
      last &&
      mine &&
      "comparison" in mine &&
      mine.comparison !== "" &&
      previous &&
      "comparison" in previous &&
      previous.comparison === mine.comparison
    )
      last.push(version);
    else groups.push([version]);
  }
  return (
    <div className="changelog-scroll">
      <ol className="changelog-timeline" aria-label="Release history">
        {groups.map((group) => {
          const first = notes[group[0]!.id];
          return (
            <li key={group[0]!.id}>
              <article className="project-description-card">
                <header>
                  {group.map((version, index) => {
                    const date = formatReleaseDate(version.date_published);
                    const before =
                      index > 0 ? formatReleaseDate(group[index - 1]!.date_published) : undefined;
                    return (
                      <div className="changelog-release" key={version.id}>
                        <h2>{version.name}</h2>
                        {version.version_type ? (
                          <ReleaseTypeTag type={version.version_type} />
                        ) : null}
                        {date && date !== before ? (
                          <time className="changelog-date" dateTime={version.date_published ?? ""}>
                            {date}
                          </time>
                        ) : null}
                      </div>
                    );
                  })}
                </header>
                {!first ? (
                  <DescriptionSkeleton />
                ) : "failure" in first ? (
                  <EmptyState
                    icon="issue"
                    title="Couldn’t load release notes"
                    description={first.failure}
                    action={
                      <Button
                        className="secondary"
                        onClick={() => {
                          const forgotten = group[0]!.id;
                          setNotes((held) =>
                            Object.fromEntries(
                              Object.entries(held).filter(([id]) => id !== forgotten),
                            ),
                          );
                          setReload((value) => value + 1);
                        }}
                      >
                        Try again
                      </Button>
                    }
                  />
                ) : first.comparison !== "" ? (
                  <>
                    <DescriptionView
                      body={first.body}
                      provider={member.provider}
                      onError={setLinkError}
                    />
                    {linkError ? <p role="alert">{linkError}</p> : null}
                  </>
                ) : (
                  <p className="changelog-empty">No release notes for this version.</p>
                )}
              </article>
            </li>
          );
        })}
      </ol>
      {versions.length > count ? (
        <Button
          className="secondary changelog-more"
          onClick={() => setCount((value) => value + STEP)}
        >
          Show older releases
        </Button>
      ) : null}
    </div>
  );
}

export function VersionsView({
  view,
  members,
  onInstall,
}: {
  view: "versions" | "changelog";
  members: CatalogueHit[];
  onInstall: ((release: Release) => void) | undefined;
}) {
  const [provider, setProvider] = useState<Provider>(members[0]!.provider);
  const member = members.find((entry) => entry.provider === provider) ?? members[0]!;
  return (
    <>
      {members.length > 1 ? (
        <div className="project-version-provider">
          <Select
            label="Version provider"
            value={provider}
            options={members.map((entry) => ({
              value: entry.provider,
              label: PROVIDER_NAMES[entry.provider],
            }))}
            onValueChange={(value) => setProvider(value as Provider)}
          />
        </div>
      ) : null}
      {view === "versions" ? (
        <VersionsTable key={member.project_id} member={member} onInstall={onInstall} />
      ) : (
        <ChangelogTimeline key={member.project_id} member={member} />
      )}
    </>
  );
}
