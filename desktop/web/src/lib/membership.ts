// Which provider projects an instance already holds, per content kind. A cheap stamp tells
// whether the folder changed; files the native side cannot attribute are identified through
// Modrinth by their SHA-512 at most every five minutes.
import { useEffect, useRef, useState } from "react";
import * as commands from "../bridge/commands";
import { onContentChanged } from "./contentEvents";

export const MEMBERSHIP_ERROR = "Some installed content could not be identified.";
const IDENTIFY_LIFETIME = 300_000;
const CAPACITY = 64;

interface Inventory {
  stamp: string;
  projects: Set<string>;
  hashes: string[];
  identification?: Promise<Set<string>>;
  expires: number;
}

interface Entry {
  check?: Promise<Inventory>;
  inventory?: Inventory;
  value?: Set<string>;
}

export interface MembershipAnswer {
  projects: ReadonlySet<string>;
  error: string;
  loading: boolean;
}

const EMPTY: MembershipAnswer = { projects: new Set(), error: "", loading: false };
const entries = new Map<string, Entry>();

const entryKey = (id: string, kind: string) => `${id}:${kind}`;

if (typeof window !== "undefined") {
  onContentChanged((id) => {
    for (const key of [...entries.keys()]) if (key.startsWith(`${id}:`)) entries.delete(key);
  });
}

function entryOf(id: string, kind: string): Entry {
  const key = entryKey(id, kind);
  let entry = entries.get(key);
  if (!entry) {
    entry = {};
    entries.set(key, entry);
    if (entries.size > CAPACITY) entries.delete(entries.keys().next().value!);
  }
  return entry;
}

function checkStamp(entry: Entry, id: string, kind: string): Promise<Inventory> {
  entry.check ??= (async () => {
    const stamp = await commands.contentMembershipStamp(id, kind);
    if (entry.inventory && entry.inventory.stamp === stamp) return entry.inventory;
    const listed = await commands.contentMembership(id, kind);
    delete entry.value;
    entry.inventory = {
      stamp,
      projects: new Set(listed.projects),
      hashes: listed.hashes,
      expires: 0,
    };
    return entry.inventory;
  })().finally(() => {
    delete entry.check;
  });
  return entry.check;
}

/** The provider project ids present in one kind's folder of an instance. */
export async function readMembership(id: string, kind: string): Promise<Set<string>> {
  const entry = entryOf(id, kind);
  const inventory = await checkStamp(entry, id, kind);
  if (!inventory.identification || inventory.expires <= Date.now()) {
    inventory.expires = Infinity;
    const identification = (async () => {
      const found =
        inventory.hashes.length === 0
          ? []
          : Object.values(await commands.identifyModrinthProjects(inventory.hashes));
      return new Set([...inventory.projects, ...found]);
    })();
    inventory.identification = identification;
    identification.then(
      (projects) => {
        inventory.expires = Date.now() + IDENTIFY_LIFETIME;
        if (entry.inventory === inventory) entry.value = projects;
      },
      () => {
        if (inventory.identification === identification) {
          delete inventory.identification;
          inventory.expires = 0;
        }
      },
    );
  }
  return inventory.identification;
}

/** The membership answer, never failing: the last known set and a message on failure. */
export async function membershipOf(
  id: string,
  kind: string,
): Promise<Omit<MembershipAnswer, "loading">> {
  if (kind === "modpack") return { projects: new Set(), error: "" };
  try {
    return { projects: await readMembership(id, kind), error: "" };
  } catch {
    return {
      projects: entries.get(entryKey(id, kind))?.value ?? new Set(),
      error: MEMBERSHIP_ERROR,
    };
  }
}

/** Warms the membership of an instance; failures only show where it is read. */
export const warmMembership = (id: string, kind: string) => void membershipOf(id, kind);

export function useMembership(
  id: string | undefined,
  native: boolean,
  kind: string = "mod",
): MembershipAnswer {
  const bound = id !== undefined && native && kind !== "modpack";
  const cached = bound ? entries.get(entryKey(id, kind))?.value : undefined;
  const [answer, setAnswer] = useState<{ key: string; value: Omit<MembershipAnswer, "loading"> }>();
  const sequence = useRef(0);
  const key = bound ? entryKey(id, kind) : "";
  useEffect(() => {
    if (!bound) return;
    let alive = true;
    const read = () => {
      const number = ++sequence.current;
      void membershipOf(id, kind).then((value) => {
        if (alive && number === sequence.current) setAnswer({ key, value });
      });
    };
    read();
    const stopListening = onContentChanged((changedId) => {
      if (changedId === id) read();
    });
    return () => {
      alive = false;
      stopListening();
    };
  }, [bound, id, kind, key]);
  if (!bound) return EMPTY;
  const held = answer?.key === key ? answer.value : undefined;
  if (held) return { ...held, loading: false };
  return { projects: cached ?? new Set(), error: "", loading: cached === undefined };
}
