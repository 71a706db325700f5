// Labels of loaders and release types.
import type { LoaderKind } from "../bridge/records";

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
