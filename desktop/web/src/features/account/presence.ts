// What the account controls say about sign-in and friends presence.
import type { Availability, Snapshot } from "../../bridge/records";
import type { Readiness } from "../../store/auth";

export const READINESS_LABELS: Record<Readiness, string> = {
  pending: "Checking sign-in",
  ready: "Signed in",
  error: "Account needs attention",
  "signed-out": "Signed out",
};

export const AVAILABILITY_LABELS: Record<Availability, string> = {
  online: "Online",
  busy: "Busy",
  invisible: "Invisible",
};

export const AVAILABILITIES = Object.keys(AVAILABILITY_LABELS) as Availability[];

/** What the social client knows of the player's presence. */
export interface Presence {
  data?: Pick<Snapshot, "availability" | "privacy"> | undefined;
  unavailable?: boolean | undefined;
}

/** The availability to show: the reported one, else "invisible" for a player hidden by privacy. */
export function shownAvailability({ data }: Presence): Availability | undefined {
  if (data?.availability) return data.availability;
  return data && !data.privacy.visible ? "invisible" : undefined;
}

export function statusLabel(presence: Presence): string {
  const shown = shownAvailability(presence);
  if (shown) return AVAILABILITY_LABELS[shown];
  return presence.unavailable || presence.data ? "Status unavailable" : "Checking status…";
}

/** The nameplate's accessible description: the status once signed in, else the readiness. */
export function nameplateDescription(readiness: Readiness, presence: Presence): string {
  return readiness === "ready" && shownAvailability(presence)
    ? statusLabel(presence)
    : READINESS_LABELS[readiness];
}
