// The home view's Quick Play entries and tiles, from instances and recent plays.
import type { Instance, RecentPlay } from "../../bridge/records";
import { formatTimeAgo } from "../../lib/format";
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

export const quickPlayDetails = (entry: QuickPlayEntry) =>
  [entry.description, entry.address].filter(Boolean).join(" ");
