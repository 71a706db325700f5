// The Versions tab: a project's versions newest first, 25 to a page, with their games, loaders,
// downloads and an install button. CurseForge counts come from the website's file statistics.
import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import type { VersionRecord } from "../../bridge/records";
import {
  compactNumber,
  groupedNumber,
  PROVIDER_NAMES,
  type CatalogueHit,
  type Provider,
} from "../../lib/catalogue";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { Pagination } from "./Pagination";
import type { Release } from "./installChecks";
import { downloadCounts, statisticsPages } from "./projectData";
import { LoaderTag, ReleaseTypeTag } from "../../ui/tags";

import { formatReleaseDate, ReleasesState, useReleases } from "./releases";

const ROWS = 25;
const STATS_PAGE = 50;

/** The download counts of one table page of CurseForge versions, from the website's statistics. */
async function curseForgeCounts(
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

const gameList = (version: VersionRecord, provider: Provider) =>
  (version.game_versions ?? []).filter((game) => provider !== "curseforge" || /\d/.test(game));

export function VersionsTable({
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
