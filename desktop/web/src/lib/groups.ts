// Instance groups: the stored list, its operations, and how the home view turns groups and
// tiles into sections and a drop into a stored order.

export interface InstanceGroup {
  id: string;
  name: string;
  instances: string[];
  collapsed?: boolean;
}

export const UNGROUPED_ID = "ungrouped";
export const UNGROUPED: InstanceGroup = { id: UNGROUPED_ID, name: "Ungrouped", instances: [] };
export const GROUP_NAME_LIMIT = 64;

const isText = (value: unknown): value is string => typeof value === "string";

/** The stored groups, dropping entries that are not well formed; undefined when unreadable. */
export function parseGroups(text: string | null): InstanceGroup[] | undefined {
  if (text === null) return undefined;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!Array.isArray(value)) return undefined;
  return value.flatMap((entry: unknown) => {
    if (typeof entry !== "object" || entry === null) return [];
    const { id, name, instances, collapsed } = entry as Record<string, unknown>;
    if (!isText(id) || !isText(name) || !Array.isArray(instances) || !instances.every(isText))
      return [];
    return [
      { id, name, instances: [...instances], ...(collapsed === true ? { collapsed: true } : {}) },
    ];
  });
}

/** The list with the built-in group appended when it is not stored. */
export function withBuiltIn(groups: readonly InstanceGroup[]): InstanceGroup[] {
  return groups.some((group) => group.id === UNGROUPED_ID) ? [...groups] : [...groups, UNGROUPED];
}

const without = (groups: readonly InstanceGroup[], instanceId: string) =>
  groups.map((group) =>
    group.instances.includes(instanceId)
      ? { ...group, instances: group.instances.filter((id) => id !== instanceId) }
      : group,
  );

/** The list without the instance, or undefined when no group holds it. */
export function forgetInstance(groups: readonly InstanceGroup[], instanceId: string) {
  return groups.some((group) => group.instances.includes(instanceId))
    ? without(groups, instanceId)
    : undefined;
}

export function reorderGroup(groups: readonly InstanceGroup[], groupId: string, index: number) {
  const list = withBuiltIn(groups);
  const from = list.findIndex((group) => group.id === groupId);
  if (from < 0 || from === index) return undefined;
  const [moved] = list.splice(from, 1);
  list.splice(index, 0, moved!);
  return list;
}

export function setGroupOpen(groups: readonly InstanceGroup[], groupId: string, open: boolean) {
  return withBuiltIn(groups).map((group) =>
    group.id === groupId ? { ...group, collapsed: !open } : group,
  );
}

export interface Placement {
  members?: readonly string[];
  index?: number;
}

export function moveInstance(
  groups: readonly InstanceGroup[],
  instanceId: string,
  groupId: string = UNGROUPED_ID,
  placement: Placement = {},
) {
  const list = withBuiltIn(groups);
  const target = list.find((group) => group.id === groupId);
  if (!target) return undefined;
  const members = (placement.members ?? target.instances).filter((id) => id !== instanceId);
  members.splice(placement.index ?? members.length, 0, instanceId);
  return without(list, instanceId).map((group) =>
    group.id === groupId ? { ...group, instances: members } : group,
  );
}

export type GroupEdit =
  | { kind: "create"; instanceId?: string }
  | { kind: "rename"; group: InstanceGroup }
  | { kind: "delete"; group: InstanceGroup };

export function finishEdit(
  groups: readonly InstanceGroup[],
  edit: GroupEdit,
  rawName: string,
  newId: () => string,
): InstanceGroup[] {
  const name = rawName.trim();
  switch (edit.kind) {
    case "delete":
      return groups.filter((group) => group.id !== edit.group.id);
    case "rename":
      return groups.map((group) => (group.id === edit.group.id ? { ...group, name } : group));
    case "create": {
      const rest = edit.instanceId ? without(groups, edit.instanceId) : [...groups];
      return [{ id: newId(), name, instances: edit.instanceId ? [edit.instanceId] : [] }, ...rest];
    }
  }
}

/** Whether a name clashes with the built-in group or another group (compared lower-cased). */
export function isDuplicateName(
  groups: readonly InstanceGroup[],
  name: string,
  exceptId?: string,
): boolean {
  const wanted = name.trim().toLowerCase();
  return (
    wanted === UNGROUPED_ID ||
    groups.some((group) => group.id !== exceptId && group.name.toLowerCase() === wanted)
  );
}

/** The alert of a refused new group name, or undefined when the name can be stored. */
export function newGroupNameError(
  groups: readonly InstanceGroup[],
  name: string,
): string | undefined {
  if (name.trim() === "") return "Enter a group name.";
  return isDuplicateName(groups, name) ? "This name is already in use." : undefined;
}

/** Whether "Save changes" of the rename dialog is enabled, and the field's error. */
export function renameCheck(groups: readonly InstanceGroup[], group: InstanceGroup, input: string) {
  const duplicate = isDuplicateName(groups, input, group.id);
  return {
    error: duplicate ? "A group with this name already exists." : undefined,
    canSave: input.trim() !== "" && !duplicate && input.trim() !== group.name,
  };
}

export interface Section<T> {
  group: InstanceGroup;
  tiles: T[];
}

/** The home view's sections: every group with its tiles in the group's stored order. */
export function buildSections<T extends { id: string }>(
  groups: readonly InstanceGroup[],
  tiles: readonly T[],
): Section<T>[] {
  const list = withBuiltIn(groups);
  const groupOf = new Map<string, string>();
  for (const group of list) for (const id of group.instances) groupOf.set(id, group.id);
  const userGroups = list.some((group) => group.id !== UNGROUPED_ID);
  return list
    .map((group) => {
      const position = new Map(group.instances.map((id, index) => [id, index]));
      const own = tiles.filter((tile) => (groupOf.get(tile.id) ?? UNGROUPED_ID) === group.id);
      const listed = own
        .filter((tile) => position.has(tile.id))
        .sort((a, b) => position.get(a.id)! - position.get(b.id)!);
      return { group, tiles: [...listed, ...own.filter((tile) => !position.has(tile.id))] };
    })
    .filter(
      (section) => section.tiles.length > 0 || section.group.id !== UNGROUPED_ID || userGroups,
    );
}

/** Sections under a search: each keeps only its matching tiles, in the search's order. */
export function filterSections<T extends { id: string }>(
  sections: readonly Section<T>[],
  matches: readonly T[],
) {
  return sections
    .map((section) => {
      const ids = new Set(section.tiles.map((tile) => tile.id));
      return { group: section.group, tiles: matches.filter((tile) => ids.has(tile.id)) };
    })
    .filter((section) => section.tiles.length > 0);
}

/**
 * Where a dropped tile lands in the full group: before the tile that sits at `index` in the
 * shown (possibly filtered) section, or at the end.
 */
export function dropPlacement(
  fullTiles: readonly string[],
  shownTiles: readonly string[],
  movedId: string,
  index: number,
): Required<Placement> {
  const members = fullTiles.filter((id) => id !== movedId);
  const anchor = shownTiles.filter((id) => id !== movedId)[index];
  const at = anchor === undefined ? -1 : members.indexOf(anchor);
  return { members, index: at < 0 ? members.length : at };
}

export interface DropInput {
  cancelled: boolean;
  source?: {
    type: "group" | "instance";
    id: string;
    initialIndex: number;
    index: number;
    initialGroup: string;
    group: string;
  };
  target?: {
    type: "group" | "instance" | "destination";
    id: string;
    group?: string;
    index?: number;
  };
  /** Group ids of the sections in their order before the drop, and how many tiles each shows. */
  sections: readonly { id: string; shown: number }[];
}

export type DropResult =
  | { kind: "group"; groupId: string; targetGroupId: string }
  | { kind: "instance"; instanceId: string; groupId: string; index: number };

/** What a finished drag asks the home view to store. */
export function decideDrop({
  cancelled,
  source,
  target,
  sections,
}: DropInput): DropResult | undefined {
  if (cancelled || !source) return undefined;
  if (source.type === "group") {
    if (source.index === source.initialIndex) return undefined;
    const target = sections[source.index];
    return target ? { kind: "group", groupId: source.id, targetGroupId: target.id } : undefined;
  }
  if (target?.type === "destination") {
    const groupId = target.id.replace(/^drop-/, "");
    const shown = sections.find((section) => section.id === groupId)?.shown ?? 0;
    return { kind: "instance", instanceId: source.id, groupId, index: shown };
  }
  if (
    target?.type === "instance" &&
    target.group !== undefined &&
    target.group !== source.initialGroup
  )
    return {
      kind: "instance",
      instanceId: source.id,
      groupId: target.group,
      index: target.index ?? 0,
    };
  if (source.index !== source.initialIndex)
    return { kind: "instance", instanceId: source.id, groupId: source.group, index: source.index };
  return undefined;
}

/**
 * Whether a dragged heading has gone far enough to take another heading's place: the pointer
 * must have passed the target's vertical centre in the direction of travel, so that a heading
 * that has just swapped places does not swap back while the pointer still rests on it.
 */
export function headingPassed(
  pointerY: number,
  targetCentreY: number,
  draggedIndex: number,
  targetIndex: number,
): boolean {
  return draggedIndex < targetIndex ? pointerY >= targetCentreY : pointerY <= targetCentreY;
}
