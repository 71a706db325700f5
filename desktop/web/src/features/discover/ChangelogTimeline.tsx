// The Changelog tab: the release notes of a project's versions as a timeline, five more at a
// time.
import { useEffect, useState } from "react";
import { errorText } from "../../bridge/errors";
import type { VersionRecord } from "../../bridge/records";
import type { CatalogueHit } from "../../lib/catalogue";
import { Button } from "../../ui/controls";
import { EmptyState } from "../../ui/display";
import { DescriptionSkeleton, DescriptionView } from "./DescriptionView";
import { loadReleaseNotes } from "./projectData";
import { ReleaseTypeTag } from "../../ui/tags";

import { formatReleaseDate, ReleasesState, useReleases } from "./releases";

const STEP = 5;

type Notes = { body: string; comparison: string } | { failure: string };

export function ChangelogTimeline({ member }: { member: CatalogueHit }) {
  const { versions, failure, again } = useReleases(member.provider, member.project_id);
  const [count, setCount] = useState(STEP);
  const [notes, setNotes] = useState<Record<string, Notes>>({});
  // A link that could not be opened, by the first release of the group whose notes hold it.
  const [linkErrors, setLinkErrors] = useState<Record<string, string>>({});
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
          const lead = group[0]!.id;
          const first = notes[lead];
          const linkError = linkErrors[lead];
          return (
            <li key={lead}>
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
                          setNotes((held) =>
                            Object.fromEntries(Object.entries(held).filter(([id]) => id !== lead)),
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
                      onError={(text) => setLinkErrors((held) => ({ ...held, [lead]: text }))}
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
