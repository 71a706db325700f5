import { MenuPanel } from "../../ui/menus";
import { Menu } from "@base-ui/react/menu";
import { defaultCollisionDetection, type CollisionDetector } from "@dnd-kit/collision";
import { PointerActivationConstraints } from "@dnd-kit/dom";
import { DragDropProvider, KeyboardSensor, PointerSensor, useDroppable } from "@dnd-kit/react";
import { isSortable, useSortable } from "@dnd-kit/react/sortable";
import {
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
  type RefObject,
} from "react";
import { flushSync } from "react-dom";
import {
  decideDrop,
  headingPassed,
  UNGROUPED_ID,
  type InstanceGroup,
  type Section,
} from "../../lib/groups";
import { useLauncherActions } from "../../store/provider";
import { CollapsibleSection } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { AssetIcon, DesignAsset } from "../../ui/icons";
import type { Tile } from "../home/InstanceTile";

const sensors = [
  PointerSensor.configure({
    activationConstraints: (event) =>
      event.pointerType === "touch"
        ? [new PointerActivationConstraints.Delay({ value: 250, tolerance: 6 })]
        : [new PointerActivationConstraints.Distance({ value: 6 })],
  }),
  KeyboardSensor.configure({
    keyboardCodes: {
      start: ["Space"],
      cancel: ["Escape"],
      end: ["Space", "Enter", "Tab"],
      up: ["ArrowUp"],
      down: ["ArrowDown"],
      left: ["ArrowLeft"],
      right: ["ArrowRight"],
    },
  }),
];

/** The list position of a sortable draggable or droppable, read from the collision input. */
const sortableIndex = (entity: unknown) =>
  (entity as { sortable?: { index?: number } } | null)?.sortable?.index;

/** Headings swap only once the pointer passes the target's centre; otherwise the default rule. */
const headingCollision: CollisionDetector = (input) => {
  const { dragOperation, droppable } = input;
  const { source, activatorEvent } = dragOperation;
  const byPointer = typeof PointerEvent !== "undefined" && activatorEvent instanceof PointerEvent;
  const from = sortableIndex(source);
  const to = sortableIndex(droppable);
  const shape = droppable.shape;
  if (!byPointer || source?.type !== "group" || source.id === droppable.id) {
    return defaultCollisionDetection(input);
  }
  if (!shape || from === undefined || to === undefined) return defaultCollisionDetection(input);
  const passed = headingPassed(dragOperation.position.current.y, shape.center.y, from, to);
  return passed ? defaultCollisionDetection(input) : null;
};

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

/** A tile's place in the drag-and-drop: registered only once the board is armed. */
function TileDrag({
  id,
  index,
  group,
  element,
  handle,
}: {
  id: string;
  index: number;
  group: string;
  element: RefObject<HTMLDivElement | null>;
  handle: RefObject<Element | null>;
}) {
  const { isDropTarget } = useSortable({
    id,
    index,
    type: "instance",
    accept: "instance",
    group,
    element,
    handle,
  });
  useLayoutEffect(() => {
    element.current?.toggleAttribute("data-insert-before", isDropTarget);
  }, [element, isDropTarget]);
  return null;
}

function SortableTile({
  tile,
  index,
  group,
  render,
  armed,
}: {
  tile: Tile;
  index: number;
  group: string;
  render: TileRenderer;
  armed: boolean;
}) {
  const element = useRef<HTMLDivElement>(null);
  const handle = useRef<Element | null>(null);
  const setHandle = useCallback((found: Element | null) => {
    handle.current = found;
  }, []);
  return (
    <div ref={element} className="sortable-instance">
      {render(tile, setHandle)}
      {armed ? (
        <TileDrag id={tile.id} index={index} group={group} element={element} handle={handle} />
      ) : null}
    </div>
  );
}

function GroupSection({
  section,
  index,
  render,
  armed,
}: {
  section: Section<Tile>;
  index: number;
  render: TileRenderer;
  armed: boolean;
}) {
  const launcher = useLauncherActions();
  const { group } = section;
  const sortable = useSortable({
    id: `heading-${group.id}`,
    index,
    type: "group",
    accept: "group",
    group: "headings",
    collisionDetector: headingCollision,
  });
  const drop = useDroppable({
    id: `drop-${group.id}`,
    type: "destination",
    accept: "instance",
    collisionPriority: 0,
  });
  return (
    <div ref={sortable.ref} className="sortable-group">
      <div
        ref={drop.ref}
        className="group-drop-area"
        data-drop-target={drop.isDropTarget ? "" : undefined}
      >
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
                  ref={sortable.handleRef}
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
            {section.tiles.map((tile, tileIndex) => (
              <SortableTile
                key={tile.id}
                tile={tile}
                index={tileIndex}
                group={group.id}
                render={render}
                armed={armed}
              />
            ))}
          </div>
        </CollapsibleSection>
      </div>
    </div>
  );
}

/** Groups and tiles that reorder by dragging, with the pointer or the keyboard. The tiles take
 * their part in the dragging only once the pointer or the focus first comes to the board: the
 * first view of a large library sets none of it up. */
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
  // At once, before the event goes on to the tile: its drag starts with this very press.
  const arm = () => {
    if (!armed) flushSync(() => setArmed(true));
  };
  return (
    <DragDropProvider
      sensors={sensors}
      onDragOver={(event) => {
        const { source, target } = event.operation;
        // Instances change group only on drop, never live while hovering.
        if (
          source &&
          target &&
          isSortable(source) &&
          isSortable(target) &&
          source.type === "instance"
        ) {
          if (source.sortable.group !== target.sortable.group) event.preventDefault();
        }
      }}
      onDragEnd={(event) => {
        const { source, target } = event.operation;
        if (!source || !isSortable(source)) return;
        const result = decideDrop({
          cancelled: event.canceled,
          source: {
            type: source.type === "group" ? "group" : "instance",
            id: String(source.id).replace(/^heading-/, ""),
            initialIndex: source.sortable.initialIndex,
            index: source.sortable.index,
            initialGroup: String(source.sortable.initialGroup),
            group: String(source.sortable.group),
          },
          target: target
            ? {
                type:
                  target.type === "destination"
                    ? "destination"
                    : target.type === "group"
                      ? "group"
                      : "instance",
                id: String(target.id),
                ...(isSortable(target)
                  ? { group: String(target.sortable.group), index: target.sortable.index }
                  : {}),
              }
            : undefined,
          sections: sections.map((section) => ({
            id: section.group.id,
            shown: section.tiles.length,
          })),
        });
        if (result?.kind === "group") onGroupMove(result.groupId, result.targetGroupId);
        if (result?.kind === "instance")
          onInstanceMove(result.instanceId, result.groupId, result.index);
      }}
    >
      <div
        className="overview-groups"
        onPointerOverCapture={arm}
        onPointerDownCapture={arm}
        onFocusCapture={arm}
        onKeyDownCapture={arm}
      >
        {sections.map((section, index) => (
          <GroupSection
            key={section.group.id}
            section={section}
            index={index}
            render={render}
            armed={armed}
          />
        ))}
      </div>
    </DragDropProvider>
  );
}
