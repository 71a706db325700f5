// The Versions and Changelog tabs of a project: every version of one provider project, newest
// first, as a paged table or as a timeline of release notes.
import { useState } from "react";
import { PROVIDER_NAMES, type CatalogueHit, type Provider } from "../../lib/catalogue";
import { Select } from "../../ui/choices";
import { ProviderIcon } from "../../ui/icons";
import { ChangelogTimeline } from "./ChangelogTimeline";
import type { Release } from "./installChecks";
import { VersionsTable } from "./VersionsTable";

/** The choices of a select between the catalogues that publish one project. */
export const providerOptions = (members: readonly CatalogueHit[]) =>
  members.map((entry) => ({
    value: entry.provider,
    label: PROVIDER_NAMES[entry.provider],
    icon: <ProviderIcon provider={entry.provider} />,
  }));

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
            options={providerOptions(members)}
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
