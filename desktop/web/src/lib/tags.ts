// Labels of loaders and release types.
import type { LoaderKind, VersionRecord } from "../bridge/records";

/** "NeoForge" for "neoforge", otherwise the hyphen-separated words capitalised. */
export function labelForm(value: string): string {
  if (value.toLowerCase() === "neoforge") return "NeoForge";
  return value
    .split("-")
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");
}

/** The loader word of tiles and Quick Play entries. */
export function loaderWord(kind: LoaderKind | string): string {
  switch (kind) {
    case "vanilla":
      return "Vanilla";
    case "fabric":
      return "Fabric";
    case "neoforge":
      return "NeoForge";
    default:
      return "Forge";
  }
}

export const loaderAndVersion = (instance: { loader: { kind: string }; game_version: string }) =>
  `${loaderWord(instance.loader.kind)} ${instance.game_version}`;

export const KNOWN_LOADERS = ["fabric", "forge", "neoforge", "vanilla"] as const;

/** The shown name of a version in a picker: a modpack's version name, or for content its number,
 * else its name; a shown name that is the version name loses a trailing " for {loader} {game
 * version}" when both are the version's own. */
export function versionName(
  version: Pick<VersionRecord, "name" | "version_number" | "loaders" | "game_versions">,
  mode: "pack" | "instance",
): string {
  if (mode === "pack") return version.name;
  const shown = version.version_number || version.name;
  if (shown !== version.name) return shown;
  const match = /(\s+for (\S+) (\S+))$/i.exec(shown);
  if (!match) return shown;
  const loader = match[2]!.toLowerCase();
  const fitsLoader = (version.loaders ?? []).some((entry) => entry.toLowerCase() === loader);
  const fitsGame = (version.game_versions ?? []).includes(match[3]!);
  return fitsLoader && fitsGame ? shown.slice(0, -match[1]!.length) : shown;
}
