import { MenuPanel } from "../../ui/menus";
import { Menu } from "@base-ui/react/menu";
import { useEffect, useState, type ComponentType, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { UNGROUPED_ID, type InstanceGroup, type Section } from "../../lib/groups";
import { useLauncherActions } from "../../store/provider";
import { CollapsibleSection } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { AssetIcon, DesignAsset } from "../../ui/icons";
import type { Tile } from "../home/InstanceTile";
import { boardElements, boardKeys, type BoardElements } from "./boardElements";
import type { BoardDrag as BoardDragView } from "./boardDrag";

export type TileRenderer = (tile: Tile, handle: (element: Element | null) => void) => ReactNode;

function GroupActionsMenu({ group }: { group: InstanceGroup }) {
  const launcher = useLauncherActions();
  return (
    <Menu.Root>
      <Menu.Trigger
        className="icon-button group-actions"
        aria-label={`Actions for group ${group.name}`}
      >
        <AssetIcon icon="iteration/imgMoreVert.svg" size={16} />
      </Menu.Trigger>
      <MenuPanel align="end" sideOffset={4}>
        <Menu.Item
          className="menu-item"
          onClick={() => launcher.setGroupEdit({ kind: "rename", group })}
        >
          Rename group…
        </Menu.Item>
        <Menu.Item
          className="menu-item danger-menu-item"
          onClick={() => launcher.setGroupEdit({ kind: "delete", group })}
        >
          Delete group…
        </Menu.Item>
      </MenuPanel>
    </Menu.Root>
  );
}

function SortableTile({
  tile,
  render,
  elements,
}: {
  tile: Tile;
  render: TileRenderer;
  elements: BoardElements;
}) {
  return (
    <div ref={elements.attach(boardKeys.tile(tile.id))} className="sortable-instance">
      {render(tile, elements.attach(boardKeys.tileHandle(tile.id)))}
    </div>
  );
}

function GroupSection({
  section,
  render,
  elements,
}: {
  section: Section<Tile>;
  render: TileRenderer;
  elements: BoardElements;
}) {
  const launcher = useLauncherActions();
  const { group } = section;
  return (
    <div ref={elements.attach(boardKeys.group(group.id))} className="sortable-group">
      <div ref={elements.attach(boardKeys.drop(group.id))} className="group-drop-area">
        <CollapsibleSection
          group
          title={group.name}
          open={!group.collapsed}
          onOpenChange={(open) => launcher.setGroupOpen(group.id, open)}
          action={
            <span className="group-actions-row">
              <Tooltip content="Drag to reorder">
                <button
                  type="button"
                  ref={elements.attach(boardKeys.groupHandle(group.id))}
                  className="icon-button group-drag-handle"
                  aria-label={`Reorder ${group.name}`}
                >
                  <DesignAsset name="imgDragHandle.svg" />
                </button>
              </Tooltip>
              {group.id === UNGROUPED_ID ? null : <GroupActionsMenu group={group} />}
            </span>
          }
        >
          <div className="overview-instance-grid">
            {section.tiles.map((tile) => (
              <SortableTile key={tile.id} tile={tile} render={render} elements={elements} />
            ))}
          </div>
        </CollapsibleSection>
      </div>
    </div>
  );
}

type DragModule = { BoardDrag: typeof BoardDragView };
let dragModule: Promise<DragModule> | undefined;
const loadDrag = () => (dragModule ??= import("./boardDrag"));

/** The board's dragging, fetched once the board has been drawn or, sooner, when it is armed. */
function useDrag(armed: boolean): ComponentType<Parameters<typeof BoardDragView>[0]> | undefined {
  const [drag, setDrag] = useState<DragModule>();
  useEffect(() => {
    let live = true;
    const fetch = () =>
      void loadDrag().then((module) => {
        if (live) setDrag(module);
      });
    if (armed) fetch();
    // After the first frame: the board's first view waits for none of it.
    const frame = requestAnimationFrame(() => setTimeout(fetch));
    return () => {
      live = false;
      cancelAnimationFrame(frame);
    };
  }, [armed]);
  return drag?.BoardDrag;
}

/** Groups and tiles that reorder by dragging, with the pointer or the keyboard. The tiles take
 * their part in the dragging only once the pointer or the focus first comes to the board: the
 * first view of a large library sets none of it up, and its script comes after the first frame. */
export function InstanceGroupsBoard({
  sections,
  render,
  onGroupMove,
  onInstanceMove,
}: {
  sections: Section<Tile>[];
  render: TileRenderer;
  onGroupMove: (groupId: string, targetGroupId: string) => void;
  onInstanceMove: (instanceId: string, groupId: string, index: number) => void;
}) {
  const [armed, setArmed] = useState(false);
  const [elements] = useState(boardElements);
  const BoardDrag = useDrag(armed);
  // At once, before the event goes on to the tile: its drag starts with this very press.
  const arm = () => {
    if (!armed) flushSync(() => setArmed(true));
  };
  return (
    <div
      className="overview-groups"
      data-drag-ready={BoardDrag ? "" : undefined}
      onPointerOverCapture={arm}
      onPointerDownCapture={arm}
      onFocusCapture={arm}
      onKeyDownCapture={arm}
    >
      {sections.map((section) => (
        <GroupSection
          key={section.group.id}
          section={section}
          render={render}
          elements={elements}
        />
      ))}
      {armed && BoardDrag ? (
        <BoardDrag
          sections={sections}
          elements={elements}
          onGroupMove={onGroupMove}
          onInstanceMove={onInstanceMove}
        />
      ) : null}
    </div>
  );
}
