// Geometry of the virtualised log list: estimated and measured heights, offsets, and which
// entries are in the document for a scroll position.

export const LINE_ESTIMATE_PX = 21.6;
export const GROUP_HEADER_PX = 40;
export const LIST_PADDING_PX = 12;
export const OVERSCAN = 8;

export interface LayoutEntry {
  id: number;
  lineCount: number;
  source: string;
}

export interface Layout {
  keys: string[];
  groupStarts: boolean[];
  offsets: number[];
  heights: number[];
  total: number;
}

export function layoutEntries(
  entries: readonly LayoutEntry[],
  measured: ReadonlyMap<string, number>,
  grouped: boolean,
): Layout {
  const keys: string[] = [];
  const groupStarts: boolean[] = [];
  const offsets: number[] = [];
  const heights: number[] = [];
  let total = 0;
  entries.forEach((entry, index) => {
    const startsGroup = grouped && (index === 0 || entries[index - 1]!.source !== entry.source);
    const key = `${entry.id}:${startsGroup}`;
    const height =
      measured.get(key) ?? entry.lineCount * LINE_ESTIMATE_PX + (startsGroup ? GROUP_HEADER_PX : 0);
    keys.push(key);
    groupStarts.push(startsGroup);
    offsets.push(total);
    heights.push(height);
    total += height;
  });
  return { keys, groupStarts, offsets, heights, total };
}

/** The last entry whose offset is at or before `position` (0 for an empty or early position). */
export function entryAt(offsets: readonly number[], position: number): number {
  let low = 0;
  let high = offsets.length - 1;
  let found = 0;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (offsets[middle]! <= position) {
      found = middle;
      low = middle + 1;
    } else high = middle - 1;
  }
  return found;
}

/** The scroll position a following list sits at. */
export const bottomPosition = (total: number, viewport: number) =>
  Math.max(0, total + 2 * LIST_PADDING_PX - viewport);

/** The [first, last] entries to render, inclusive, or undefined for an empty list. */
export function visibleRange(
  layout: Layout,
  scrollTop: number,
  viewport: number,
): [number, number] | undefined {
  const count = layout.offsets.length;
  if (count === 0) return undefined;
  const first = entryAt(layout.offsets, scrollTop - LIST_PADDING_PX);
  const last = entryAt(layout.offsets, scrollTop - LIST_PADDING_PX + viewport);
  return [Math.max(0, first - OVERSCAN), Math.min(count - 1, last + OVERSCAN)];
}

/** A list follows the newest line exactly while it is within this distance of the bottom. */
export const FOLLOW_SLACK_PX = 4;
