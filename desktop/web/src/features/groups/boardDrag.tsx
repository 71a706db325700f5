// The dragging of the instance groups board: groups reorder by their headings, tiles move
// within and between groups, with the pointer or the keyboard. Its script is fetched apart from
// the first page; it renders no markup of its own, only registering the board's elements.
import { defaultCollisionDetection, type CollisionDetector } from "@dnd-kit/collision";
import { PointerActivationConstraints } from "@dnd-kit/dom";
import { DragDropProvider, KeyboardSensor, PointerSensor, useDroppable } from "@dnd-kit/react";
import { isSortable, useSortable } from "@dnd-kit/react/sortable";
import { useLayoutEffect, useState, type RefObject } from "react";
import { parseCssDuration } from "../../lib/format";
import { prefersReducedMotion } from "../../ui/feedback";
import { boardKeys, type BoardElements } from "./boardElements";
import { decideDrop, headingPassed, type InstanceGroup, type Section } from "../../lib/groups";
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

/** Marks `element` with `attribute` while `on`. */
function useMark(element: RefObject<Element | null>, attribute: string, on: boolean) {
  useLayoutEffect(() => {
    element.current?.toggleAttribute(attribute, on);
  }, [element, attribute, on]);
}

interface ItemTransition {
  duration: number;
  easing: string;
  idle: boolean;
}

/** How items move aside while dragging, and after a drop, from the motion tokens. */
function itemTransition(): ItemTransition {
  const style = getComputedStyle(document.documentElement);
  return {
    duration: prefersReducedMotion()
      ? 0
      : parseCssDuration(style.getPropertyValue("--motion-compact")),
    easing: style.getPropertyValue("--motion-ease-out").trim() || "ease-out",
    idle: true,
  };
}

/** A group's heading, sortable among the headings, and its area that takes dropped tiles. */
function GroupDrag({
  group,
  index,
  elements,
  transition,
}: {
  group: InstanceGroup;
  index: number;
  elements: BoardElements;
  transition: ItemTransition;
}) {
  useSortable({
    id: `heading-${group.id}`,
    index,
    transition,
    type: "group",
    accept: "group",
    group: "headings",
    collisionDetector: headingCollision,
    element: elements.holder(boardKeys.group(group.id)),
    handle: elements.holder(boardKeys.groupHandle(group.id)),
  });
  const area = elements.holder(boardKeys.drop(group.id));
  const { isDropTarget } = useDroppable({
    id: `drop-${group.id}`,
    type: "destination",
    accept: "instance",
    collisionPriority: 0,
    element: area,
  });
  useMark(area, "data-drop-target", isDropTarget);
  return null;
}

function TileDrag({
  id,
  index,
  group,
  elements,
  transition,
}: {
  id: string;
  index: number;
  group: string;
  elements: BoardElements;
  transition: ItemTransition;
}) {
  const element = elements.holder(boardKeys.tile(id));
  const { isDropTarget } = useSortable({
    id,
    index,
    transition,
    type: "instance",
    accept: "instance",
    group,
    element,
    handle: elements.holder(boardKeys.tileHandle(id)),
  });
  useMark(element, "data-insert-before", isDropTarget);
  return null;
}

/** Registers the board's groups and tiles for dragging and reports each finished move. */
export function BoardDrag({
  sections,
  elements,
  onGroupMove,
  onInstanceMove,
}: {
  sections: Section<Tile>[];
  elements: BoardElements;
  onGroupMove: (groupId: string, targetGroupId: string) => void;
  onInstanceMove: (instanceId: string, groupId: string, index: number) => void;
}) {
  // Read once, when the board is first shown.
  const [transition] = useState(itemTransition);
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
      {sections.map((section, index) => (
        <GroupDrag
          key={section.group.id}
          group={section.group}
          index={index}
          elements={elements}
          transition={transition}
        />
      ))}
      {sections.flatMap((section) =>
        section.tiles.map((tile, index) => (
          <TileDrag
            key={`${section.group.id}:${tile.id}`}
            id={tile.id}
            index={index}
            group={section.group.id}
            elements={elements}
            transition={transition}
          />
        )),
      )}
    </DragDropProvider>
  );
}
