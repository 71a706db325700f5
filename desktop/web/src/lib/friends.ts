// The friends roster as rows, the relation of a searched player to the account, and the default
// head of a player without a skin.
import type { Contact, Player, Snapshot } from "../bridge/records";
import { fuzzyFilter } from "./fuzzyFilter";

export type Relationship = "incoming" | "online" | "offline" | "outgoing" | "blocked";
export type FriendResponse = "accept" | "decline" | "cancel" | "remove" | "block" | "unblock";

export const RELATIONSHIP_LABELS: Record<Relationship, string> = {
  incoming: "Incoming request",
  online: "Online",
  offline: "Offline",
  outgoing: "Request sent",
  blocked: "Blocked",
};

export const ACTION_LABELS: Record<FriendResponse, string> = {
  accept: "Accept",
  decline: "Decline",
  cancel: "Cancel request",
  remove: "Remove friend",
  block: "Block",
  unblock: "Unblock",
};

const PRIMARY: Partial<Record<Relationship, FriendResponse>> = {
  outgoing: "cancel",
  blocked: "unblock",
};

const MENU: Record<Relationship, FriendResponse[]> = {
  incoming: ["accept", "decline", "block"],
  online: ["remove", "block"],
  offline: ["remove", "block"],
  outgoing: ["cancel"],
  blocked: ["unblock"],
};

export type Presence = "busy" | "playing" | "online" | "offline";

export interface RosterRow {
  key: string;
  id: string;
  name: string;
  relationship: Relationship;
  contact?: Contact;
  presence?: Presence;
  status: string;
  /** The modpack a friend is playing, when any. */
  pack?: { name: string; icon_url?: string | null };
  primary?: FriendResponse;
  menu: FriendResponse[];
}

function row(player: Player, relationship: Relationship, contact?: Contact): RosterRow {
  let presence: Presence | undefined;
  let status = RELATIONSHIP_LABELS[relationship];
  if (contact && contact.online) {
    presence = contact.busy ? "busy" : contact.playing ? "playing" : "online";
    if (contact.busy) status = "Busy";
    else if (contact.playing) status = "Playing";
  } else if (contact) presence = "offline";
  const pack = contact?.online ? (contact.playing?.modpack ?? undefined) : undefined;
  return {
    key: `${relationship}:${player.id}`,
    id: player.id,
    name: player.name,
    relationship,
    ...(contact ? { contact } : {}),
    ...(presence ? { presence } : {}),
    status,
    ...(pack ? { pack } : {}),
    ...(PRIMARY[relationship] ? { primary: PRIMARY[relationship] } : {}),
    menu: MENU[relationship],
  };
}

/** Incoming requests, online then offline friends, sent requests, blocked players; filtered. */
export function rosterRows(snapshot: Snapshot, query: string): RosterRow[] {
  const friends = snapshot.friends ?? [];
  const rows = [
    ...(snapshot.incoming ?? []).map((player) => row(player, "incoming")),
    ...friends.filter((friend) => friend.online).map((friend) => row(friend, "online", friend)),
    ...friends.filter((friend) => !friend.online).map((friend) => row(friend, "offline", friend)),
    ...(snapshot.outgoing ?? []).map((player) => row(player, "outgoing")),
    ...(snapshot.blocked ?? []).map((player) => row(player, "blocked")),
  ];
  return fuzzyFilter(rows, query, () => "");
}

/** The row's accessible label: name and status, and the modpack a friend plays. */
export const rowLabel = (row: RosterRow) =>
  `${row.name}, ${row.status}${row.pack ? ` ${row.pack.name}` : ""}`;

const PLAYER_QUERY = /^[a-z0-9_]{1,16}$/;

/** The add-friend query as looked up, or undefined when it is no Minecraft username. */
export function playerQuery(text: string): string | undefined {
  const query = text.trim().toLowerCase();
  return PLAYER_QUERY.test(query) ? query : undefined;
}

export type SearchRelation =
  | { kind: "label"; text: "You" | "Friends" | "Blocked" | "Pending" | "Submitted" }
  | { kind: "incoming" }
  | { kind: "add" };

const bare = (id: string) => id.replaceAll("-", "").toLowerCase();

/** How a looked-up player stands to the signed-in account. */
export function searchRelation(
  player: Player,
  snapshot: Snapshot | undefined,
  account: string | undefined,
  submitted: ReadonlySet<string>,
): SearchRelation {
  const has = (list: readonly Player[] | undefined) => (list ?? []).some((p) => p.id === player.id);
  if (account !== undefined && bare(player.id) === bare(account))
    return { kind: "label", text: "You" };
  if (has(snapshot?.friends)) return { kind: "label", text: "Friends" };
  if (has(snapshot?.blocked)) return { kind: "label", text: "Blocked" };
  if (has(snapshot?.outgoing)) return { kind: "label", text: "Pending" };
  const incoming = has(snapshot?.incoming);
  if (submitted.has(player.id) && !incoming) return { kind: "label", text: "Submitted" };
  if (incoming) return { kind: "incoming" };
  return { kind: "add" };
}

const DEFAULT_HEADS = 18;

/** Which of the default heads a player without a skin wears: stable for the player's id. */
export function defaultHeadIndex(id: string): number {
  const hex = id.replaceAll("-", "");
  let x = 0;
  for (let i = 0; i + 8 <= hex.length; i += 8) x ^= parseInt(hex.slice(i, i + 8), 16) | 0;
  return ((x % DEFAULT_HEADS) + DEFAULT_HEADS) % DEFAULT_HEADS;
}

export const defaultHeadPosition = (id: string) =>
  `${(defaultHeadIndex(id) * 100) / (DEFAULT_HEADS - 1)}% 0`;

/** Seconds a friend has played by `now`, counted on from the snapshot's time. */
export const playedSeconds = (seconds: number, receivedAt: number, now: number) =>
  seconds + Math.max(0, now - receivedAt) / 1000;
