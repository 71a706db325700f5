// The Versions and Changelog tabs of a project: every version of one provider project, newest
// first, as a paged table or as a timeline of release notes.
import { useState } from "react";
import { PROVIDER_NAMES, type CatalogueHit, type Provider } from "../../lib/catalogue";
import { Select } from "../../ui/choices";
import type { Release } from "./installChecks";

import { ChangelogTimeline } from "./ChangelogTimeline";
import { VersionsTable } from "./VersionsTable";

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
