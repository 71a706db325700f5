// The overview tab: the worlds and servers last played in this instance, each with its own Play.
import { useMemo, useState } from "react";
import type { Instance, RecentPlay } from "../../bridge/records";
import { formatTimeAgo } from "../../lib/format";
import { fuzzyFilter } from "../../lib/fuzzyFilter";
import { useLauncher } from "../../store/provider";
import { Button } from "../../ui/controls";
import { CollapsibleSection, EmptyState } from "../../ui/display";
import { LaunchButton } from "../launch/LaunchButton";
import { QuickPlayCard } from "../quick-play/QuickPlayCard";

export function InstanceOverview({
  instance,
  beforeLaunch,
}: {
  instance: Instance;
  beforeLaunch: () => Promise<void>;
}) {
  const recent = useLauncher((data) => data.recent);
  const [query, setQuery] = useState("");
  const plays = useMemo(
    () =>
      recent.entries.filter(
        (play) => play.instance_id === instance.id && play.game_version === instance.game_version,
      ),
    [recent.entries, instance.id, instance.game_version],
  );
  const shown = useMemo(
    () => fuzzyFilter(plays, query, (play: RecentPlay) => play.target),
    [plays, query],
  );
  return (
    <div className="instance-overview">
      <CollapsibleSection
        title="Recently played"
        search={{ value: query, onValueChange: setQuery }}
      >
        {recent.error ? (
          <p role="alert" className="error">
            Couldn’t load recent games. {recent.error}
          </p>
        ) : null}
        <div className="instance-recent-list">
          {shown.map((play) => (
            <QuickPlayCard
              key={play.id}
              entry={{
                id: play.id,
                name: play.name,
                icon: play.icon ?? null,
                lastPlayed: play.last_played,
                ...(play.kind === "multiplayer"
                  ? { recentServerId: play.id, address: play.target }
                  : {}),
                badge: play.kind === "multiplayer" ? "server" : "singleplayer",
                description: "",
                lastPlayedLabel: formatTimeAgo(play.last_played, recent.now),
              }}
              action={
                <LaunchButton instance={instance} recent={play.id} beforeLaunch={beforeLaunch} />
              }
            />
          ))}
        </div>
        {recent.loading && plays.length === 0 ? (
          <div className="recent-loading" role="status" aria-label="Loading recently played">
            <span className="sr-only">Loading recently played…</span>
            <span className="recent-placeholder" />
            <span className="recent-placeholder" />
          </div>
        ) : null}
        {!recent.loading && !recent.error && shown.length === 0 ? (
          query.trim() !== "" ? (
            <EmptyState
              icon="search"
              title="No matching servers or worlds"
              action={<Button onClick={() => setQuery("")}>Clear search</Button>}
            />
          ) : (
            <EmptyState icon="history" title="Nothing played recently" />
          )
        ) : null}
      </CollapsibleSection>
    </div>
  );
}
