import { HomeAside } from "../friends/HomeAside";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useRef, useState } from "react";
import { fuzzyFilter } from "../../lib/fuzzyFilter";
import { buildSections, dropPlacement, filterSections, withBuiltIn } from "../../lib/groups";
import { SAMPLE_INSTANCES, SAMPLE_QUICK_PLAY } from "../../preview/samples";
import { isDesignPreview, useLauncher, useLauncherActions } from "../../store/provider";
import { localStore, writeQuietly } from "../../store/storage";
import { Button, IconButton } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { CollapsibleSection, CrossfadeText, EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, DesignAsset } from "../../ui/icons";
import { InstanceGroupsBoard } from "../groups/InstanceGroupsBoard";
import { CreateInstanceDialog } from "../instance-actions/CreateInstanceDialog";
import { InstanceActionsMenu, InstanceMenuHost } from "../instance-actions/InstanceActionsMenu";
import { LaunchButton } from "../launch/LaunchButton";
import { QuickPlayCard, type QuickPlayEntry } from "../quick-play/QuickPlayCard";
import { QuickPlayList } from "../quick-play/QuickPlayList";
import { instanceTiles, quickPlayDetails, quickPlayEntries } from "./entries";
import { InstanceTile, type Tile } from "./InstanceTile";
import { NewGroupRow } from "./NewGroupRow";

const VIEW_KEY = "orvane-quick-play-view";

export function HomeView() {
  const launcher = useLauncherActions();
  const navigate = useNavigate();
  const preview = isDesignPreview();
  const q = useSearch({ strict: false, select: (search: { q?: string }) => search.q ?? "" });
  const instances = useLauncher((data) => data.instances);
  const loading = useLauncher((data) => !data.instancesLoaded);
  const error = useLauncher((data) => data.error);
  const statusError = useLauncher((data) => data.statusError);
  const recent = useLauncher((data) => data.recent);
  const groups = useLauncher((data) => data.groups);
  const edit = useLauncher((data) => data.groupEdit);
  const [quickQuery, setQuickQuery] = useState("");
  const [grid, setGrid] = useState(() => localStore.read(VIEW_KEY) === "grid");
  const [createOpen, setCreateOpen] = useState(false);
  const [notice, setNotice] = useState<string | undefined>();
  const newGroupButton = useRef<HTMLButtonElement>(null);

  const entries = useMemo<QuickPlayEntry[]>(
    () => (preview ? SAMPLE_QUICK_PLAY : quickPlayEntries(instances, recent.entries, recent.now)),
    [preview, instances, recent.entries, recent.now],
  );
  const tiles = useMemo<Tile[]>(
    () => (preview ? SAMPLE_INSTANCES : instanceTiles(instances)),
    [preview, instances],
  );
  const shownEntries = useMemo(
    () => fuzzyFilter(entries, quickQuery, quickPlayDetails),
    [entries, quickQuery],
  );
  const sections = useMemo(() => buildSections(groups, tiles), [groups, tiles]);
  const searching = q.trim() !== "";
  const shownSections = useMemo(
    () =>
      searching
        ? filterSections(
            sections,
            fuzzyFilter(tiles, q, (tile) => tile.description),
          )
        : sections,
    [searching, sections, tiles, q],
  );
  const byId = useMemo(
    () => new Map(instances.map((instance) => [instance.id, instance])),
    [instances],
  );

  const setQ = (text: string) =>
    void navigate({ to: "/", search: text ? { q: text } : {}, replace: true, resetScroll: false });
  const open = (id: string) =>
    preview
      ? setNotice("Instance management is available for real instances in the desktop app.")
      : void navigate({ to: "/instances/$instanceId", params: { instanceId: id } });
  const toggleLayout = () => {
    setGrid(!grid);
    writeQuietly(localStore, VIEW_KEY, grid ? "list" : "grid");
  };
  const startGroup = () => {
    if (edit?.kind === "create") {
      document.querySelector<HTMLInputElement>(".new-group-name input")?.focus();
      return;
    }
    if (searching) setQ("");
    launcher.setGroupEdit({ kind: "create" });
  };
  const moveInstance = (instanceId: string, groupId: string, index: number) => {
    const full = sections.find((section) => section.group.id === groupId);
    if (!full) return;
    const shown = shownSections.find((section) => section.group.id === groupId) ?? full;
    const placement = dropPlacement(
      full.tiles.map((tile) => tile.id),
      shown.tiles.map((tile) => tile.id),
      instanceId,
      index,
    );
    launcher.moveToGroup(instanceId, groupId, placement);
  };
  const moveGroup = (groupId: string, targetId: string) =>
    launcher.reorderGroup(
      groupId,
      withBuiltIn(groups).findIndex((group) => group.id === targetId),
    );

  const cards = shownEntries.map((entry) => {
    const instanceId = entry.instanceId ?? entry.id;
    const instance = byId.get(instanceId);
    const action = preview ? (
      <button
        type="button"
        className="quick-play-button"
        aria-label={`Play ${entry.name}`}
        data-compactable=""
        onClick={() =>
          setNotice(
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
        key={entry.id}
        instance={instance}
        {...(entry.recentId ? { recent: entry.recentId } : {})}
        onManage={() => open(instanceId)}
        name={entry.name}
        triggerClassName="icon-button"
      >
        {(trigger) => (
          <QuickPlayCard
            entry={entry}
            action={action}
            onOpen={() => open(instanceId)}
            more={trigger}
          />
        )}
      </InstanceActionsMenu>
    );
  });

  const renderTile = (tile: Tile, handle: (element: Element | null) => void) => (
    <InstanceActionsMenu
      instance={byId.get(tile.id)}
      groupInstanceId={tile.id}
      onManage={() => open(tile.id)}
      name={tile.name}
      triggerClassName="tile-manage"
    >
      {(trigger) => (
        <InstanceTile tile={tile} onOpen={() => open(tile.id)} action={trigger} openRef={handle} />
      )}
    </InstanceActionsMenu>
  );

  const nothingToPlay =
    entries.length === 0 && !loading && !recent.loading && !error && !recent.error;
  return (
    <div className="overview-layout">
      <InstanceMenuHost>
        <main className="overview-library">
          {error ? (
            <p role="alert" className="error">
              {error} Retrying automatically.
            </p>
          ) : null}
          {statusError ? (
            <p role="alert" className="error">
              Status unavailable: {statusError}
            </p>
          ) : null}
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
          <CollapsibleSection
            title="Instances"
            search={{ value: q, onValueChange: setQ }}
            reveal={edit?.kind === "create"}
            action={
              <Tooltip content="New group">
                <IconButton
                  ref={newGroupButton}
                  className="new-group-button"
                  aria-label="New group"
                  onClick={startGroup}
                >
                  <ActionIcon name="folderPlus" />
                </IconButton>
              </Tooltip>
            }
          >
            {edit?.kind === "create" ? (
              <NewGroupRow
                edit={edit}
                onReturnFocus={() => newGroupButton.current?.focus({ preventScroll: true })}
              />
            ) : null}
            {loading ? (
              <p role="status">Loading your library…</p>
            ) : tiles.length > 0 || sections.length > 0 ? (
              <div className="instance-results">
                {searching ? (
                  <div className="overview-groups" data-sizing="" inert aria-hidden="true">
                    {sections.map((section) => (
                      <section key={section.group.id} className="overview-group">
                        <div className="overview-section-heading" />
                        {section.group.collapsed ? null : (
                          <div className="overview-instance-grid">
                            {section.tiles.map((tile) => (
                              <span key={tile.id} className="instance-tile-space" />
                            ))}
                          </div>
                        )}
                      </section>
                    ))}
                  </div>
                ) : null}
                {shownSections.length > 0 ? (
                  <InstanceGroupsBoard
                    sections={shownSections}
                    render={renderTile}
                    onGroupMove={moveGroup}
                    onInstanceMove={moveInstance}
                  />
                ) : (
                  <EmptyState
                    icon="search"
                    title="No matching instances"
                    action={<Button onClick={() => setQ("")}>Clear search</Button>}
                  />
                )}
              </div>
            ) : error ? null : (
              <EmptyState
                icon="cube"
                title="No instances yet"
                action={
                  <div className="actions">
                    <Button variant="primary" onClick={() => setCreateOpen(true)}>
                      Create an instance
                    </Button>
                    <Link to="/discover" className="button secondary">
                      Discover modpacks
                    </Link>
                  </div>
                }
              />
            )}
          </CollapsibleSection>
        </main>
      </InstanceMenuHost>
      <HomeAside />
      <CreateInstanceDialog open={createOpen} onClose={() => setCreateOpen(false)} />
      <DialogFrame
        open={notice !== undefined}
        title="Design preview"
        onClose={() => setNotice(undefined)}
      >
        <p>{notice}</p>
        <div className="actions">
          <Button variant="primary" onClick={() => setNotice(undefined)}>
            Done
          </Button>
        </div>
      </DialogFrame>
    </div>
  );
}
