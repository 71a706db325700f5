// Sample data of the design preview: what the views show outside the shell with ?preview=design.
import type { QuickPlayEntry } from "../features/quick-play/QuickPlayCard";
import type { Tile } from "../features/home/InstanceTile";

export const SAMPLE_INSTANCES: (Tile & { group: string })[] = [
  { id: "modern", name: "Modern PvP", description: "Fabric 26.3", group: "ungrouped" },
  { id: "survival", name: "Survival", description: "26.3 Release", group: "ungrouped" },
  { id: "legacy", name: "Instance #3", description: "Forge 1.8.9", group: "ungrouped" },
  { id: "release", name: "Latest Release", description: "26.3 Release", group: "vanilla" },
  { id: "snapshot", name: "Latest Snapshot", description: "26.3 Snapshot 10", group: "vanilla" },
  { id: "beta", name: "Beta Release", description: "Beta 1.2", group: "vanilla" },
];

export const SAMPLE_QUICK_PLAY: QuickPlayEntry[] = [
  {
    id: "speedrun",
    name: "Any% Glitchless",
    description: "Ember Trials - 1 day ago",
    image: "preview-dusk.svg",
    badge: "update",
  },
  {
    id: "world",
    name: "New World",
    description: "Survival (Vanilla 26.3) - 50 minutes ago",
    icon: "/assets/figma/iteration/preview-meadow.svg",
    badge: "singleplayer",
  },
  {
    id: "server",
    name: "Skyhollow Network",
    description: "Bedwars (Forge 1.8.9) - 3 day ago",
    image: "preview-towers.svg",
    badge: "server",
    playerCount: 27897,
    motd: ["§a§lSkyhollow Network §c[1.8-26.3]", "§6New season: floating isles are live!"],
  },
  { id: "modern", name: "Modern PvP", description: "Fabric 26.3 - 3 days ago" },
  { id: "survival-quick", name: "Survival", description: "Vanilla 26.3 - 4 days ago" },
  { id: "creative-quick", name: "Creative", description: "Fabric 26.3 - 5 days ago" },
  { id: "legacy-quick", name: "Legacy PvP", description: "Forge 1.8.9 - 6 days ago" },
  { id: "snapshot-quick", name: "Snapshot", description: "Latest snapshot - 1 week ago" },
];
