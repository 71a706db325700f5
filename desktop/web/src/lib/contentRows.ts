// The installed-content list as the panel shows it: which rows are visible, their order, their
// size texts and the window of rows near the viewport that is actually rendered.
import type { ContentDetails, ContentFile, ContentKind } from "../bridge/records";
import { baseName } from "./removal";

export const CONTENT_KINDS: { kind: ContentKind; label: string; noun: string; type: string }[] = [
  { kind: "mod", label: "Mods", noun: "mods", type: "jar" },
  { kind: "resourcepack", label: "Resource Packs", noun: "resource packs", type: "zip" },
  { kind: "datapack", label: "Data Packs", noun: "data packs", type: "zip" },
  { kind: "shader", label: "Shaders", noun: "shaders", type: "zip" },
];
export const kindInfo = (kind: ContentKind) => CONTENT_KINDS.find((entry) => entry.kind === kind)!;

export type ContentSort = "name" | "name-desc" | "size" | "size-asc" | "enabled" | "disabled";
export const SORT_OPTIONS: { value: ContentSort; label: string }[] = [
  { value: "name", label: "Name (A–Z)" },
  { value: "name-desc", label: "Name (Z–A)" },
  { value: "size", label: "Size (largest first)" },
  { value: "size-asc", label: "Size (smallest first)" },
  { value: "enabled", label: "Enabled first" },
  { value: "disabled", label: "Disabled first" },
];
/** Mods offer every order; the other kinds only the name and size orders. */
export const sortsFor = (kind: ContentKind) =>
  kind === "mod" ? SORT_OPTIONS : SORT_OPTIONS.slice(0, 4);

export type DetailsByName = ReadonlyMap<string, ContentDetails>;

export const detailsByName = (details: readonly ContentDetails[]): DetailsByName =>
  new Map(details.map((entry) => [baseName(entry.filename), entry]));

export function displayName(row: ContentFile, details: DetailsByName): string {
  return details.get(baseName(row.filename))?.name || baseName(row.filename);
}

/** A key per row, one per file: the base name, so that a row keeps its key while its file is
 * switched on or off (which renames it), numbered from the second row that shares it, as a
 * file and its switched-off copy can lie side by side. */
export function rowKeys(rows: readonly ContentFile[]): ReadonlyMap<ContentFile, string> {
  const seen = new Map<string, number>();
  return new Map(
    rows.map((row) => {
      const name = baseName(row.filename);
      const count = seen.get(name) ?? 0;
      seen.set(name, count + 1);
      // No file name holds "/", so a numbered key cannot meet another file's base name.
      return [row, count === 0 ? name : `${name}/${count}`];
    }),
  );
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/** The rows the panel shows: the chosen side of a linked pack, matching the search, in order. */
export function visibleRows(
  rows: readonly ContentFile[],
  details: DetailsByName,
  options: { linked: boolean; viewBase: boolean; search: string; sort: ContentSort },
): ContentFile[] {
  const text = options.search.trim().toLowerCase();
  const shown = rows.filter((row) => {
    if (options.linked && row.bundled !== options.viewBase) return false;
    if (text === "") return true;
    const version = details.get(baseName(row.filename))?.version ?? "";
    return `${baseName(row.filename)} ${displayName(row, details)} ${version}`
      .toLowerCase()
      .includes(text);
  });
  const base = (a: ContentFile, b: ContentFile) =>
    collator.compare(displayName(a, details), displayName(b, details)) ||
    collator.compare(baseName(a.filename), baseName(b.filename));
  const order: Record<ContentSort, (a: ContentFile, b: ContentFile) => number> = {
    name: base,
    "name-desc": (a, b) => base(b, a),
    size: (a, b) => b.size - a.size || base(a, b),
    "size-asc": (a, b) => a.size - b.size || base(a, b),
    enabled: (a, b) => Number(b.enabled) - Number(a.enabled) || base(a, b),
    disabled: (a, b) => Number(a.enabled) - Number(b.enabled) || base(a, b),
  };
  return shown.sort(order[options.sort]);
}

export function sizeLabel(row: Pick<ContentFile, "size" | "is_directory">): string {
  if (row.is_directory) return "Folder";
  if (row.size >= 1_048_576) return `${(row.size / 1_048_576).toFixed(1)} MiB`;
  return `${Math.ceil(row.size / 1024)} KiB`;
}

/** Changes whenever the file changes, so that its icon is looked up again. */
export function artworkKey(row: ContentFile, details: DetailsByName): string {
  const entry = details.get(baseName(row.filename));
  return `${baseName(row.filename)}:${entry?.file_key ?? row.size}:${row.project_id ?? ""}:${row.sha512 ?? ""}`;
}

export const ROW_HEIGHT = 56;
const OVERSCAN = 6;

/** The range of rows to render, [start, end), for a viewport at this scroll offset. */
export function rowWindow(
  count: number,
  scrollTop: number,
  height: number,
  focused: number | undefined,
): { start: number; end: number; focused: number | undefined } {
  const top = Math.floor(scrollTop / ROW_HEIGHT) * ROW_HEIGHT;
  const first = Math.floor(top / ROW_HEIGHT);
  const visible = Math.ceil((height + ROW_HEIGHT) / ROW_HEIGHT);
  const start = Math.max(0, first - OVERSCAN);
  const end = Math.min(count, first + visible + OVERSCAN);
  const outside = focused !== undefined && focused < count && (focused < start || focused >= end);
  return { start, end, focused: outside ? focused : undefined };
}
