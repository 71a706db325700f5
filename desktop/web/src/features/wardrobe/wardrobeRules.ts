// What the wardrobe shows and may apply, from the profile, the library and the choices made.
import type { AccountView } from "../../bridge/records";
import { pngHeight } from "../../lib/skinPng";
import { textureKey, type SavedSkin } from "./skinLibrary";

/** No cape, a cape id, or undefined for the cape the account wears. */
export type CapeChoice = string | null | undefined;

export interface WardrobeChoice {
  profile: AccountView | undefined;
  library: readonly SavedSkin[];
  imported: ReadonlyMap<string, string>;
  selected: SavedSkin | undefined;
  cape: CapeChoice;
}

export function wardrobeState({ profile, imported, selected, cape }: WardrobeChoice) {
  const equippedId = profile?.skin ? imported.get(textureKey(profile.skin)) : undefined;
  const pendingSkin = selected && selected.id !== equippedId ? selected : undefined;
  const activeCape = profile?.capes?.find((held) => held.active)?.id ?? null;
  const chosenCape = cape === undefined ? activeCape : cape;
  const capePending = chosenCape !== activeCape;
  const shownSkin = pendingSkin
    ? { url: pendingSkin.url, model: pendingSkin.model }
    : profile?.skin;
  const capeUrl = chosenCape
    ? profile?.capes?.find((held) => held.id === chosenCape)?.url
    : undefined;
  return { equippedId, pendingSkin, activeCape, chosenCape, capePending, shownSkin, capeUrl };
}

/** The bytes of a "data:image/png;base64," URL. */
export function dataUrlBytes(url: string): Uint8Array {
  const text = atob(url.slice(url.indexOf(",") + 1));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

export const isLegacyPng = (url: string) => pngHeight(dataUrlBytes(url)) === 32;

/** Where an edited or replaced skin goes: it takes the old one's place in the list. */
export function replaceInList(list: readonly SavedSkin[], old: SavedSkin, record: SavedSkin) {
  const rest = list.filter((held) => held.id !== record.id || held.id === old.id);
  return rest.map((held) => (held.id === old.id ? record : held));
}

/** An added skin goes first, replacing a record with the same id. */
export const addToList = (list: readonly SavedSkin[], record: SavedSkin) => [
  record,
  ...list.filter((held) => held.id !== record.id),
];

/** The selection after an edit or a replacement of `old` by `record`. */
export function selectionAfterEdit(
  selected: SavedSkin | undefined,
  old: SavedSkin,
  record: SavedSkin,
  equippedId: string | undefined,
): SavedSkin | undefined {
  if (selected?.id === old.id) return record;
  if (!selected && old.id === equippedId && record.id !== old.id) return record;
  return selected;
}
