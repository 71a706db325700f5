// The skin library: saved skins in the webview's IndexedDB, the map from the textures that
// accounts wore to the saved skin with the same picture, the PNG checks and the automatic
// import of the signed-in accounts' skins.
import { openDB, type DBSchema, type IDBPDatabase } from "idb";
import * as commands from "../../bridge/commands";
import type { AccountChoice, SkinModel, SkinView } from "../../bridge/records";
import {
  NOT_A_SKIN,
  SKIN_FILE_LIMIT,
  TOO_LARGE,
  sha256Hex,
  skinHeaderProblem,
} from "../../lib/skinPng";

export const DATABASE = "project-orvane-wardrobe";
export const VERSION = 2;
export const LIBRARY_CHANGED = "orvane-skin-library-changed";
export const OLD_LIBRARY = "This skin library was created by an unsupported development build.";
export const ALREADY_SAVED = "This skin is already in your library.";

export interface SavedSkin {
  id: string;
  name: string;
  model: SkinModel;
  url: string;
  savedAt: number;
}

export interface SkinUpload {
  url: string;
  bytes: Uint8Array;
  name: string;
  legacy: boolean;
}

interface Wardrobe extends DBSchema {
  skins: { key: string; value: SavedSkin };
  importedTextures: { key: string; value: string };
}

type Database = IDBPDatabase<Wardrobe>;

/** The key under which one texture, as one account wore it, is remembered. */
export const textureKey = (skin: SkinView) => `${skin.model}:${skin.url}`;

export async function openSkinLibrary(): Promise<Database> {
  let old = false;
  try {
    return await openDB<Wardrobe>(DATABASE, VERSION, {
      upgrade(db, oldVersion, _newVersion, transaction) {
        if (oldVersion !== 0) {
          old = true;
          transaction.done.catch(() => undefined);
          transaction.abort();
          return;
        }
        db.createObjectStore("skins", { keyPath: "id" });
        db.createObjectStore("importedTextures");
      },
    });
  } catch (error) {
    throw old ? new Error(OLD_LIBRARY) : error;
  }
}

/** Runs one operation on its own connection, closed whatever happens. */
async function withLibrary<T>(operation: (db: Database) => Promise<T>): Promise<T> {
  const db = await openSkinLibrary();
  try {
    return await operation(db);
  } finally {
    db.close();
  }
}

export const listSavedSkins = () =>
  withLibrary(async (db) => (await db.getAll("skins")).sort((a, b) => b.savedAt - a.savedAt));

async function skinRecord(
  name: string,
  model: SkinModel,
  url: string,
  bytes: Uint8Array,
  savedAt = Date.now(),
): Promise<SavedSkin> {
  return { id: `${model}:${await sha256Hex(bytes)}`, name: name.trim(), model, url, savedAt };
}

/** Saves a skin; with a previous record it takes that record's place and time in the list. */
export async function saveSkin(
  name: string,
  model: SkinModel,
  url: string,
  bytes: Uint8Array,
  previous?: SavedSkin,
): Promise<SavedSkin> {
  const record = await skinRecord(name, model, url, bytes, previous?.savedAt);
  await withLibrary(async (db) => {
    if (!previous || previous.id === record.id) {
      await db.put("skins", record);
      return;
    }
    const transaction = db.transaction("skins", "readwrite");
    try {
      await Promise.all([
        transaction.store.delete(previous.id),
        transaction.store.add(record),
        transaction.done,
      ]);
    } catch (error) {
      if (error instanceof DOMException && error.name === "ConstraintError")
        throw new Error(ALREADY_SAVED, { cause: error });
      throw error;
    }
  });
  return record;
}

export const removeSavedSkin = (id: string) => withLibrary((db) => db.delete("skins", id));

export const readImportedTextures = () =>
  withLibrary(async (db) => {
    const map = new Map<string, string>();
    let cursor = await db.transaction("importedTextures").store.openCursor();
    while (cursor) {
      map.set(String(cursor.key), cursor.value);
      cursor = await cursor.continue();
    }
    return map;
  });

const announceChange = () => window.dispatchEvent(new Event(LIBRARY_CHANGED));

export async function rememberEquippedTexture(skin: SkinView, id: string): Promise<void> {
  await withLibrary((db) => db.put("importedTextures", id, textureKey(skin)));
  announceChange();
}

/** Adds an account's skin under its texture key, unless that key is already known. */
export async function importAccountSkin(
  key: string,
  name: string,
  model: SkinModel,
  url: string,
  bytes: Uint8Array,
  signal: AbortSignal,
): Promise<void> {
  const record = await skinRecord(name, model, url, bytes);
  const wrote = await withLibrary(async (db) => {
    if (signal.aborted) return false;
    const transaction = db.transaction(["skins", "importedTextures"], "readwrite");
    const textures = transaction.objectStore("importedTextures");
    const skins = transaction.objectStore("skins");
    let written = false;
    if ((await textures.getKey(key)) === undefined) {
      await textures.put(record.id, key);
      if ((await skins.getKey(record.id)) === undefined) await skins.add(record);
      written = true;
    }
    await transaction.done;
    return written;
  });
  if (wrote) announceChange();
}

function readFileBytes(file: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read"));
    reader.readAsArrayBuffer(file);
  });
}

function dataUrlOf(bytes: Uint8Array): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read"));
    reader.readAsDataURL(new Blob([bytes as BlobPart], { type: "image/png" }));
  });
}

function decodeImage(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = url;
  return image.decode().then(() => image);
}

/** Checks a chosen file and reads it as a skin. */
export async function readSkinPng(
  file: File,
  decode: (url: string) => Promise<{ naturalHeight: number }> = decodeImage,
): Promise<SkinUpload> {
  if (file.size > SKIN_FILE_LIMIT) throw new Error(TOO_LARGE);
  const bytes = await readFileBytes(file);
  const problem = skinHeaderProblem(bytes);
  if (problem) throw new Error(problem);
  const url = await dataUrlOf(bytes);
  const image = await decode(url);
  return { url, bytes, name: file.name, legacy: image.naturalHeight === 32 };
}

export async function fetchSkinPng(
  skin: SkinView,
  name: string,
  decode?: (url: string) => Promise<{ naturalHeight: number }>,
): Promise<SkinUpload> {
  const png = await commands.skinPng(skin);
  return readSkinPng(new File([new Uint8Array(png)], name, { type: "image/png" }), decode);
}

export { NOT_A_SKIN, TOO_LARGE };

const FIRST_RETRY_MS = 5_000;
const LAST_RETRY_MS = 300_000;

export interface ImportDependencies {
  fetchPng: (skin: SkinView, name: string) => Promise<SkinUpload>;
  importSkin: typeof importAccountSkin;
  readKeys: () => Promise<Map<string, string>>;
}

const defaultDependencies: ImportDependencies = {
  fetchPng: (skin, name) => fetchSkinPng(skin, name),
  importSkin: importAccountSkin,
  readKeys: readImportedTextures,
};

/**
 * Imports the skins the accounts wear, once per texture; failed passes are retried with a
 * doubling delay and at once when the window comes back online. Returns the stop function.
 */
export function startAccountSkinImport(
  accounts: readonly AccountChoice[],
  dependencies: ImportDependencies = defaultDependencies,
): () => void {
  if (!accounts.some((choice) => choice.profile.skin)) return () => undefined;
  const abort = new AbortController();
  let delay = FIRST_RETRY_MS;
  let running = false;
  let retry: ReturnType<typeof setTimeout> | undefined;

  const pass = async () => {
    if (running || abort.signal.aborted) return;
    running = true;
    clearTimeout(retry);
    let failed = false;
    try {
      const known = new Set((await dependencies.readKeys()).keys());
      for (const { profile } of accounts) {
        if (abort.signal.aborted) return;
        const skin = profile.skin;
        if (!skin) continue;
        const key = textureKey(skin);
        if (known.has(key)) continue;
        known.add(key);
        try {
          const png = await dependencies.fetchPng(skin, profile.name);
          await dependencies.importSkin(
            key,
            profile.name,
            skin.model,
            png.url,
            png.bytes,
            abort.signal,
          );
        } catch {
          failed = true;
        }
      }
    } catch {
      failed = true;
    } finally {
      running = false;
    }
    if (failed && !abort.signal.aborted) {
      retry = setTimeout(() => void pass(), delay);
      delay = Math.min(delay * 2, LAST_RETRY_MS);
    }
  };

  const online = () => void pass();
  window.addEventListener("online", online);
  void pass();
  return () => {
    abort.abort();
    clearTimeout(retry);
    window.removeEventListener("online", online);
  };
}
