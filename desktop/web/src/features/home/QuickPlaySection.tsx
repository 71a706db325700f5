// The Quick Play section of the home view: the worlds and servers last played, and the instances
// not played yet, each with its Play; searchable, as a list or a grid.
import { useMemo, useState } from "react";
import type { Instance } from "../../bridge/records";
import { fuzzyFilter } from "../../lib/fuzzyFilter";
import { SAMPLE_QUICK_PLAY } from "../../preview/samples";
import { isDesignPreview, useLauncher, useLauncherLoading } from "../../store/provider";
import { localStore, writeQuietly } from "../../store/storage";
import { Button, IconButton } from "../../ui/controls";
import { CollapsibleSection, CrossfadeText, EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, DesignAsset } from "../../ui/icons";
import { InstanceActionsMenu } from "../instance-actions/InstanceActionsMenu";
import { LaunchButton } from "../launch/LaunchButton";
import { QuickPlayCard, type QuickPlayEntry } from "../quick-play/QuickPlayCard";
import { QuickPlayList } from "../quick-play/QuickPlayList";
import { quickPlayDetails, quickPlayEntries } from "./entries";

const VIEW_KEY = "orvane-quick-play-view";

export function QuickPlaySection({
  byId,
  onOpen,
  onNotice,
}: {
  byId: ReadonlyMap<string, Instance>;
  onOpen: (instanceId: string) => void;
  /** Tells the player why a design sample does not play. */
  onNotice: (text: string) => void;
}) {
  const preview = isDesignPreview();
  const instances = useLauncher((data) => data.instances);
  const loading = useLauncherLoading();
  const error = useLauncher((data) => data.error);
  const recent = useLauncher((data) => data.recent);
  const [quickQuery, setQuickQuery] = useState("");
  const [grid, setGrid] = useState(() => localStore.read(VIEW_KEY) === "grid");
  const entries = useMemo<QuickPlayEntry[]>(
    () => (preview ? SAMPLE_QUICK_PLAY : quickPlayEntries(instances, recent.entries, recent.now)),
    [preview, instances, recent.entries, recent.now],
  );
  const shownEntries = useMemo(
    () => fuzzyFilter(entries, quickQuery, quickPlayDetails),
    [entries, quickQuery],
  );
  const toggleLayout = () => {
    setGrid(!grid);
    writeQuietly(localStore, VIEW_KEY, grid ? "list" : "grid");
  };
  const cards = shownEntries.map((entry) => (
    <QuickPlayEntryCard
      key={entry.id}
      entry={entry}
      instance={byId.get(entry.instanceId ?? entry.id)}
      onOpen={onOpen}
      onNotice={preview ? onNotice : undefined}
    />
  ));
  const nothingToPlay =
    entries.length === 0 && !loading && !recent.loading && !error && !recent.error;
  return (
    <CollapsibleSection
      title="Quick Play"
      search={{ value: quickQuery, onValueChange: setQuickQuery }}
      action={
        <Tooltip content={grid ? "Switch to list view" : "Switch to grid view"}>
          <IconButton
            className="quick-play-view-switch"
            aria-label={grid ? "Switch to list view" : "Switch to grid view"}
            onClick={toggleLayout}
          >
            <CrossfadeText value={grid ? "rows" : "grid"}>
              <ActionIcon name={grid ? "rows" : "grid"} />
            </CrossfadeText>
          </IconButton>
        </Tooltip>
      }
    >
      {recent.error ? (
        <p role="alert" className="error">
          Couldn’t load recent games. {recent.error}
        </p>
      ) : null}
      {entries.length > 0 ? (
        <QuickPlayList
          cards={cards}
          total={entries.length}
          columns={grid ? 2 : 1}
          filtering={quickQuery.trim() !== ""}
          empty={
            <EmptyState
              icon="search"
              title="No matching Quick Play entries"
              action={<Button onClick={() => setQuickQuery("")}>Clear search</Button>}
            />
          }
        />
      ) : nothingToPlay ? (
        <EmptyState icon="history" title="Nothing to play yet" />
      ) : null}
    </CollapsibleSection>
  );
}

/** One Quick Play card with its menu. A design sample's Play only explains, through `onNotice`. */
function QuickPlayEntryCard({
  entry,
  instance,
  onOpen,
  onNotice,
}: {
  entry: QuickPlayEntry;
  instance: Instance | undefined;
  onOpen: (instanceId: string) => void;
  onNotice: ((text: string) => void) | undefined;
}) {
  const instanceId = entry.instanceId ?? entry.id;
  const action = onNotice ? (
    <button
      type="button"
      className="quick-play-button"
      aria-label={`Play ${entry.name}`}
      data-compactable=""
      onClick={() =>
        onNotice(
          "These Quick Play entries are design samples. Create an instance in the desktop app to play.",
        )
      }
    >
      <DesignAsset name="imgPlayArrow.svg" />
      <span className="launch-label">Play</span>
    </button>
  ) : (
    <LaunchButton
      instance={{ id: instanceId, name: instance?.name ?? entry.name }}
      {...(entry.recentId ? { recent: entry.recentId } : {})}
    />
  );
  return (
    <InstanceActionsMenu
      instance={instance}
      {...(entry.recentId ? { recent: entry.recentId } : {})}
      onManage={() => onOpen(instanceId)}
      name={entry.name}
      triggerClassName="icon-button"
    >
      {(trigger) => (
        <QuickPlayCard
          entry={entry}
          action={action}
          onOpen={() => onOpen(instanceId)}
          more={trigger}
        />
      )}
    </InstanceActionsMenu>
  );
}
