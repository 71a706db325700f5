// What the Versions table and the Changelog timeline share: one provider project's versions,
// the state shown while they cannot be listed, and the date of a release.
import { useEffect, useState } from "react";
import { errorText } from "../../bridge/errors";
import type { VersionRecord } from "../../bridge/records";
import type { Provider } from "../../lib/catalogue";
import { Button } from "../../ui/controls";
import { EmptyState } from "../../ui/display";
import { loadProjectVersions, projectVersions } from "./projectData";

export function formatReleaseDate(text: string | null | undefined): string | undefined {
  const parsed = text ? Date.parse(text) : NaN;
  if (Number.isNaN(parsed)) return undefined;
  return new Intl.DateTimeFormat(undefined, { dateStyle: "medium" }).format(parsed);
}

export function useReleases(provider: Provider, project: string) {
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

export function ReleasesState({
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
