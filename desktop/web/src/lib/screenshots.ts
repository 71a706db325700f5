// The screenshot gallery's rules: shot times and labels, search, sorting, grouping and the
// filmstrip's window.
import type { Screenshot } from "../bridge/records";

export interface GalleryShot extends Screenshot {
  id: string;
  timestamp: number;
  day: string;
  time: string;
  dayLabel: string;
  title: string;
  timestampName: boolean;
  search: string;
}

export interface ShotGroup {
  key: string;
  label: string | undefined;
  timestamp: number;
  shots: GalleryShot[];
}

export type ShotSort = "newest" | "oldest" | "name" | "name-desc";
export type ShotGrouping = "none" | "instance" | "date";

const NAMED_TIME = /^(\d{4})-(\d{2})-(\d{2})_(\d{2})\.(\d{2})\.(\d{2})(?:_\d+)?\.[^.]+$/;

/** The time in a name like 2024-05-01_13.45.10_2.png, read in local time. */
export function timeFromName(filename: string): number | undefined {
  const match = NAMED_TIME.exec(filename);
  if (!match) return undefined;
  const [year, month, day, hours, minutes, seconds] = match.slice(1).map(Number) as number[];
  const date = new Date(year!, month! - 1, day, hours, minutes, seconds);
  return Number.isNaN(date.getTime()) ? undefined : date.getTime();
}

const startOfDay = (time: number) => {
  const date = new Date(time);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
};

/** Whole local calendar days from `time` to `now`. */
const daysBefore = (time: number, now: number) =>
  Math.round((startOfDay(now) - startOfDay(time)) / 86_400_000);

export function galleryShot(shot: Screenshot, now: number, locale?: string): GalleryShot {
  const named = timeFromName(shot.filename);
  const timestamp = named ?? shot.modified;
  const date = new Date(timestamp);
  const day = date.toLocaleDateString(locale, { dateStyle: "long" });
  const time = date.toLocaleTimeString(locale, { timeStyle: "short" });
  const ago = daysBefore(timestamp, now);
  const dayLabel =
    ago === 0
      ? "Today"
      : ago === 1
        ? "Yesterday"
        : ago >= 2 && ago <= 6
          ? date.toLocaleDateString(locale, { weekday: "long" })
          : day;
  const short = date.toLocaleDateString(locale, { dateStyle: "short" });
  return {
    ...shot,
    id: `${shot.instanceId}/${shot.key}`,
    timestamp,
    day,
    time,
    dayLabel,
    title: named !== undefined ? day : shot.filename.replace(/\.[^.]*$/, ""),
    timestampName: named !== undefined,
    search:
      `${shot.filename} ${shot.instanceName} ${day} ${dayLabel} ${time} ${short}`.toLocaleLowerCase(
        locale,
      ),
  };
}

export function matchesSearch(shot: GalleryShot, query: string, locale?: string): boolean {
  const words = query.toLocaleLowerCase(locale).trim().split(/\s+/).filter(Boolean);
  return words.every((word) => shot.search.includes(word));
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
const byText = (a: string, b: string) => a.localeCompare(b);

function compareShots(sort: ShotSort) {
  return (a: GalleryShot, b: GalleryShot) => {
    const primary =
      sort === "newest"
        ? b.timestamp - a.timestamp
        : sort === "oldest"
          ? a.timestamp - b.timestamp
          : sort === "name"
            ? collator.compare(a.filename, b.filename)
            : collator.compare(b.filename, a.filename);
    return primary || collator.compare(a.filename, b.filename) || byText(a.id, b.id);
  };
}

/** Filters, sorts and groups the gallery; the navigation list is the groups' shots in order. */
export function arrangeShots(
  shots: readonly GalleryShot[],
  query: string,
  sort: ShotSort,
  grouping: ShotGrouping,
): ShotGroup[] {
  const sorted = shots.filter((shot) => matchesSearch(shot, query)).sort(compareShots(sort));
  if (grouping === "none")
    return sorted.length
      ? [{ key: "all", label: undefined, timestamp: sorted[0]!.timestamp, shots: sorted }]
      : [];
  const groups = new Map<string, ShotGroup>();
  for (const shot of sorted) {
    const key = grouping === "instance" ? shot.instanceId : shot.day;
    const label = grouping === "instance" ? shot.instanceName : shot.dayLabel;
    const group = groups.get(key) ?? { key, label, timestamp: shot.timestamp, shots: [] };
    group.shots.push(shot);
    groups.set(key, group);
  }
  const list = [...groups.values()];
  if (grouping === "date")
    return list.sort((a, b) =>
      sort === "oldest" ? a.timestamp - b.timestamp : b.timestamp - a.timestamp,
    );
  return list.sort(
    (a, b) => collator.compare(a.label ?? "", b.label ?? "") || byText(a.key, b.key),
  );
}

/** The first position (1-based) of the filmstrip's five thumbnails for shot n of count. */
export const filmstripStart = (n: number, count: number) => Math.max(1, Math.min(n - 2, count - 4));

/** Where the viewer goes after the open shot was deleted: the next, else the previous. */
export function afterDeletion(list: readonly GalleryShot[], deletedId: string): string | undefined {
  const index = list.findIndex((shot) => shot.id === deletedId);
  if (index < 0) return undefined;
  return (list[index + 1] ?? list[index - 1])?.id;
}
