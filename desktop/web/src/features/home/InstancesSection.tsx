// The instances section of the home view: the instance tiles in their groups, searchable through
// the address, with drag and drop between and within groups.
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useRef } from "react";
import type { Instance } from "../../bridge/records";
import { fuzzyFilter } from "../../lib/fuzzyFilter";
import { unfinishedInstalls } from "../../lib/packInstalls";
import {
  buildSections,
  dropPlacement,
  filterSections,
  withBuiltIn,
  type InstanceGroup,
  type Section,
} from "../../lib/groups";
import { SAMPLE_INSTANCES } from "../../preview/samples";
import {
  isDesignPreview,
  useLauncher,
  useLauncherActions,
  useLauncherLoading,
  usePackInstalls,
} from "../../store/provider";
import { Button, IconButton } from "../../ui/controls";
import { CollapsibleSection, EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { InstanceGroupsBoard } from "../groups/InstanceGroupsBoard";
import { InstanceActionsMenu } from "../instance-actions/InstanceActionsMenu";
import { instanceTiles, libraryTiles } from "./entries";
import { InstanceTile, type Tile } from "./InstanceTile";
import { NewGroupRow } from "./NewGroupRow";

export function InstancesSection({
  byId,
  onOpen,
  onCreate,
}: {
  byId: ReadonlyMap<string, Instance>;
  onOpen: (instanceId: string) => void;
  /** Opens the new-instance dialog from `opener`. */
  onCreate: (opener: HTMLElement) => void;
}) {
  const launcher = useLauncherActions();
  const navigate = useNavigate();
  const preview = isDesignPreview();
  const q = useSearch({ strict: false, select: (search: { q?: string }) => search.q ?? "" });
  const instances = useLauncher((data) => data.instances);
  const loading = useLauncherLoading();
  const error = useLauncher((data) => data.error);
  const groups = useLauncher((data) => data.groups);
  const edit = useLauncher((data) => data.groupEdit);
  const newGroupButton = useRef<HTMLButtonElement>(null);
  const packs = usePackInstalls((state) => state.packs);
  const tiles = useMemo<Tile[]>(
    () => libraryTiles(packs, preview ? SAMPLE_INSTANCES : instanceTiles(instances)),
    [preview, packs, instances],
  );
  const pending = unfinishedInstalls(packs).length > 0;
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

  const setQ = (text: string) =>
    void navigate({ to: "/", search: text ? { q: text } : {}, replace: true, resetScroll: false });
  const startGroup = () => {
    if (edit?.kind === "create") {
      document.querySelector<HTMLInputElement>(".new-group-name input")?.focus();
      return;
    }
    if (searching) setQ("");
    launcher.setGroupEdit({ kind: "create" });
  };
  const { moveInstance, moveGroup } = useBoardMoves(groups, sections, shownSections);
  const renderTile = (tile: Tile, handle: (element: Element | null) => void) => (
    <InstanceActionsMenu
      instance={byId.get(tile.id)}
      groupInstanceId={tile.id}
      onManage={() => onOpen(tile.id)}
      name={tile.name}
      triggerClassName="tile-manage"
    >
      {(trigger) => (
        <InstanceTile
          tile={tile}
          onOpen={() => onOpen(tile.id)}
          action={trigger}
          openRef={handle}
        />
      )}
    </InstanceActionsMenu>
  );

  return (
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
      {loading && !pending ? (
        <p role="status">Loading your library…</p>
      ) : tiles.length > 0 || sections.length > 0 ? (
        <div className="instance-results">
          {searching ? <UnfilteredSpace sections={sections} /> : null}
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
              <Button variant="primary" onClick={(event) => onCreate(event.currentTarget)}>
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
  );
}

/** What the board's drops store: a tile lands before the tile it was dropped on in the full
 * group, also while a search hides some; a heading takes the place of the group it was dropped
 * on. */
function useBoardMoves(
  groups: readonly InstanceGroup[],
  sections: readonly Section<Tile>[],
  shownSections: readonly Section<Tile>[],
) {
  const launcher = useLauncherActions();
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
  return { moveInstance, moveGroup };
}

/** An invisible copy of the unfiltered groups under a search, which keeps the section as tall
 * as it was: the page does not jump while the player types. */
function UnfilteredSpace({ sections }: { sections: readonly Section<Tile>[] }) {
  return (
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
  );
}
