// Rules of the launcher settings dialog: defaults, unsaved changes, JVM text and section search.
import type { Privacy, Settings } from "../bridge/records";

export const DEFAULT_SETTINGS: Settings = {
  minimizeOnLaunch: true,
  restoreOnExit: true,
  memoryMode: "auto",
  memoryMinMb: 512,
  memoryMaxMb: 2048,
  window: { width: 1280, height: 720, fullscreen: false },
  javaOverrides: {},
  jvmArgs: [],
  cacheRetentionDays: 30,
  automaticUpdateDownloads: true,
  updateChannel: "preview",
};

/** One argument per line: trimmed, blank lines dropped. */
export const splitArguments = (text: string) =>
  text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "");

export function settingsDirty(saved: Settings | null, edited: Settings, jvmText: string): boolean {
  if (!saved) return false;
  return JSON.stringify(edited) !== JSON.stringify(saved) || jvmText !== saved.jvmArgs.join("\n");
}

export interface SettingsSection {
  id: string;
  title: string;
  keywords: string;
}

export interface SettingsGroup {
  title: string;
  sections: SettingsSection[];
}

/** The groups and sections whose "{group} {section} {keywords}" holds the query. */
export function listedGroups(groups: readonly SettingsGroup[], query: string): SettingsGroup[] {
  const needle = query.trim().toLowerCase();
  return groups
    .map((group) => ({
      title: group.title,
      sections: group.sections.filter((section) =>
        `${group.title} ${section.title} ${section.keywords}`.toLowerCase().includes(needle),
      ),
    }))
    .filter((group) => group.sections.length > 0);
}

/** The section that is current after a scroll: the last whose top is at most `limit` px down,
 * or the last of all once the area is scrolled to its end, where a short last section can
 * never reach the top. */
export function currentSection(
  tops: readonly { id: string; top: number }[],
  { limit = 64, atEnd = false }: { limit?: number; atEnd?: boolean } = {},
): string | undefined {
  if (atEnd) return tops.at(-1)?.id;
  let current = tops[0]?.id;
  for (const { id, top } of tops) if (top <= limit) current = id;
  return current;
}

/** True when `area` is scrolled to within 2 px of its end. */
export const scrolledToEnd = (area: HTMLElement) =>
  area.scrollHeight - area.scrollTop - area.clientHeight <= 2;

export const JAVA_VERSIONS = [8, 16, 17, 21, 25] as const;

/** The Java version the section shows: the one picked, else the lowest overridden, else 21. */
export function chosenJavaVersion(
  picked: number | undefined,
  overrides: Record<string, string>,
): number {
  if (picked !== undefined) return picked;
  const overridden = Object.keys(overrides).map(Number).filter(Number.isFinite);
  return overridden.length ? Math.min(...overridden) : 21;
}

/** The retention select shows null as "forever"; choosing "forever" stores null. */
export const retentionChoice = (days: number | null) => (days === null ? "forever" : String(days));
export const retentionValue = (choice: string) => (choice === "forever" ? null : Number(choice));

/** Privacy switches edited but not yet applied, against the privacy they started from. */
export interface PrivacyPatch {
  account: string;
  baseline: Privacy;
  patch: Partial<Privacy>;
}

/** Merges an edit into the patch; values back at the baseline drop out, and so does an empty patch. */
export function editPrivacy(
  held: PrivacyPatch | undefined,
  account: string,
  baseline: Privacy,
  changes: Partial<Privacy>,
): PrivacyPatch | undefined {
  const merged: Partial<Privacy> = { ...(held?.account === account ? held.patch : {}), ...changes };
  const patch: Partial<Privacy> = {};
  for (const key of ["visible", "requests"] as const)
    if (merged[key] !== undefined && merged[key] !== baseline[key]) patch[key] = merged[key];
  return Object.keys(patch).length > 0 ? { account, baseline, patch } : undefined;
}

/** The privacy the switches show: the snapshot's (or the patch's baseline) with the patch on it. */
export function shownPrivacy(
  snapshot: Privacy | undefined,
  held: PrivacyPatch | undefined,
): { shown: Privacy; dirty: boolean } | undefined {
  const baseline = snapshot ?? held?.baseline;
  if (!baseline) return undefined;
  const shown = { ...baseline, ...held?.patch };
  return {
    shown,
    dirty: shown.visible !== baseline.visible || shown.requests !== baseline.requests,
  };
}
