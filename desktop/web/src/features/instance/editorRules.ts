// Rules of the instance settings editor: unsaved changes, pending loader choices and the
// loader version picked for a new game version or loader.
import type { Instance, LoaderVersion } from "../../bridge/records";
import { splitArguments } from "../../lib/settings";

export interface EditorTexts {
  preset: string;
  custom: string;
}

export const textsOf = (instance: Instance): EditorTexts => ({
  preset: instance.preset_jvm_args.join("\n"),
  custom: instance.user_jvm_args.join("\n"),
});

export function isDirty(record: Instance, edited: Instance, texts: EditorTexts): boolean {
  const own = textsOf(record);
  return (
    JSON.stringify(edited) !== JSON.stringify(record) ||
    texts.preset !== own.preset ||
    texts.custom !== own.custom
  );
}

export const pairOf = (instance: Instance) => `${instance.game_version}:${instance.loader.kind}`;

export function loaderSelectionPending(
  record: Instance,
  edited: Instance,
  loaded: { pair: string; versions: readonly LoaderVersion[] } | undefined,
): boolean {
  if (edited.loader.kind === "vanilla") return false;
  if (!edited.loader.version) return true;
  const moved =
    edited.game_version !== record.game_version || edited.loader.kind !== record.loader.kind;
  if (!moved) return false;
  return (
    !loaded ||
    loaded.pair !== pairOf(edited) ||
    !loaded.versions.some((entry) => entry.version === edited.loader.version)
  );
}

/** The version kept or chosen from a fresh list: the held one, recommended, latest, first, or "". */
export function pickLoaderVersion(
  held: string | null | undefined,
  versions: readonly LoaderVersion[],
): string {
  if (held && versions.some((entry) => entry.version === held)) return held;
  return (
    versions.find((entry) => entry.recommended)?.version ??
    versions.find((entry) => entry.latest)?.version ??
    versions[0]?.version ??
    ""
  );
}

/**
 * The edited copy once the loader versions of its new game version and loader have arrived:
 * its own version when the list has it, else the saved one when the pair is back at the saved
 * pair, else the recommended, latest or first. A copy back at the saved record stays as it is.
 */
export function withFreshLoaderVersion(
  edited: Instance,
  record: Instance,
  versions: readonly LoaderVersion[],
): Instance {
  const atSavedPair =
    edited.game_version === record.game_version && edited.loader.kind === record.loader.kind;
  if (atSavedPair && edited.loader.version === record.loader.version) return edited;
  const held = edited.loader.version || (atSavedPair ? record.loader.version : undefined);
  return {
    ...edited,
    loader: { kind: edited.loader.kind, version: pickLoaderVersion(held, versions) },
  };
}

export const recordToSave = (edited: Instance, texts: EditorTexts): Instance => ({
  ...edited,
  preset_jvm_args: splitArguments(texts.preset),
  user_jvm_args: splitArguments(texts.custom),
});

export function loaderVersionOptions(
  versions: readonly LoaderVersion[],
  held: string | null | undefined,
  loading: boolean,
) {
  const recommended =
    versions.find((entry) => entry.recommended) ?? versions.find((entry) => entry.latest);
  const options = versions.map((entry) => ({
    value: entry.version,
    label: entry.version,
    ...(entry === recommended
      ? { recommendation: entry.recommended ? "Recommended" : "Latest" }
      : {}),
  }));
  if (held && !versions.some((entry) => entry.version === held))
    options.unshift({ value: held, label: held });
  if (!held) options.unshift({ value: "", label: loading ? "Loading…" : "No compatible version" });
  return options;
}
