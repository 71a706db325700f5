// The home view's Quick Play entries and tiles, from instances and recent plays.
import type { Instance, RecentPlay } from "../../bridge/records";
import { formatTimeAgo } from "../../lib/format";
import {
  packPercentMeter,
  packStateText,
  unfinishedInstalls,
  type PackInstall,
} from "../../lib/packInstalls";
import { loaderAndVersion } from "../../lib/tags";
import type { QuickPlayEntry } from "../quick-play/QuickPlayCard";
import type { Tile } from "./InstanceTile";

export function quickPlayEntries(
  instances: readonly Instance[],
  recent: readonly RecentPlay[],
  now: number,
): QuickPlayEntry[] {
  const byId = new Map(instances.map((instance) => [instance.id, instance]));
  const plays = recent.flatMap((play): QuickPlayEntry[] => {
    const instance = byId.get(play.instance_id);
    if (!instance || instance.game_version !== play.game_version) return [];
    const server = play.kind === "multiplayer";
    return [
      {
        id: `recent:${play.id}`,
        instanceId: instance.id,
        recentId: play.id,
        lastPlayed: play.last_played,
        ...(server ? { recentServerId: play.id, address: play.target } : {}),
        icon: play.icon ?? null,
        name: play.name,
        description: `${instance.name} (${loaderAndVersion(instance)})`,
        lastPlayedLabel: formatTimeAgo(play.last_played, now),
        badge: server ? "server" : "singleplayer",
      },
    ];
  });
  const own = instances.map((instance) => ({
    id: instance.id,
    icon: instance.icon_url ?? null,
    name: instance.name,
    description: loaderAndVersion(instance),
  }));
  return [...plays, ...own];
}

export const instanceTiles = (instances: readonly Instance[]): Tile[] =>
  instances.map((instance) => ({
    id: instance.id,
    name: instance.name,
    icon: instance.icon_url ?? null,
    description: loaderAndVersion(instance),
  }));

/** The library's tiles: the unfinished modpack installs first, each standing in for the instance
 * it creates or updates, then the other instances (or tiles). */
export function libraryTiles(packs: readonly PackInstall[], instances: readonly Tile[]): Tile[] {
  const pending = unfinishedInstalls(packs).map((install): Tile => ({
    id: install.id,
    name: install.title,
    icon: install.icon ?? null,
    description: packStateText(install),
    progress: packPercentMeter(install),
    paused: install.state !== "working",
  }));
  const held = new Set(pending.map((tile) => tile.id));
  return [...pending, ...instances.filter((tile) => !held.has(tile.id))];
}

export const quickPlayDetails = (entry: QuickPlayEntry) =>
  [entry.description, entry.address].filter(Boolean).join(" ");
