import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AccountChoice, SkinView } from "../../bridge/records";
import {
  ALREADY_SAVED,
  LIBRARY_CHANGED,
  NOT_A_SKIN,
  OLD_LIBRARY,
  TOO_LARGE,
  importAccountSkin,
  listSavedSkins,
  readImportedTextures,
  readSkinPng,
  removeSavedSkin,
  saveSkin,
  startAccountSkinImport,
  textureKey,
  type ImportDependencies,
} from "./skinLibrary";

/** A PNG header of the given size, padded to `length` bytes. */
function png(width: number, height: number, length = 64): Uint8Array {
  const bytes = new Uint8Array(length);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes;
}
const file = (bytes: Uint8Array, name = "steve.png") => new File([bytes as BlobPart], name);
const decodeAs = (height: number) => () => Promise.resolve({ naturalHeight: height });

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

describe("skin PNG checks", () => {
  it.each([
    ["a 64 × 128 picture", png(64, 128)],
    ["a 128 × 64 picture", png(128, 64)],
    ["a GIF named .png", new TextEncoder().encode("GIF89a".padEnd(40, "\0"))],
    ["a file shorter than a header", png(64, 64).slice(0, 23)],
  ])("refuses %s with the size-and-format message", async (_case, bytes) => {
    await expect(readSkinPng(file(bytes), decodeAs(64))).rejects.toThrow(NOT_A_SKIN);
  });

  it("takes exactly 1 MiB and refuses one byte more", async () => {
    const upload = await readSkinPng(file(png(64, 32, 1_048_576)), decodeAs(32));
    expect(upload).toMatchObject({ name: "steve.png", legacy: true });
    expect(upload.url.startsWith("data:image/png;base64,")).toBe(true);
    await expect(readSkinPng(file(png(64, 64, 1_048_577)), decodeAs(64))).rejects.toThrow(
      TOO_LARGE,
    );
  });
});

describe("saved skins", () => {
  const bytes = png(64, 64);

  it("keeps one record per picture and arm model, newest first", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(1_000);
    await saveSkin(" Steve ", "classic", "data:a", bytes);
    vi.setSystemTime(2_000);
    await saveSkin("Slim", "slim", "data:a", bytes);
    vi.setSystemTime(3_000);
    await saveSkin("Renamed", "classic", "data:a", bytes);
    vi.useRealTimers();
    const skins = await listSavedSkins();
    expect(skins.map((skin) => [skin.name, skin.model, skin.savedAt])).toEqual([
      ["Renamed", "classic", 3_000],
      ["Slim", "slim", 2_000],
    ]);
    expect(skins[0]!.id).toMatch(/^classic:[0-9a-f]{64}$/);
  });

  it("refuses an edit onto another saved skin and changes nothing", async () => {
    const classic = await saveSkin("A", "classic", "data:a", bytes);
    const slim = await saveSkin("B", "slim", "data:a", bytes);
    await expect(saveSkin("A", "slim", "data:a", bytes, classic)).rejects.toThrow(ALREADY_SAVED);
    expect((await listSavedSkins()).map((skin) => skin.id).sort()).toEqual(
      [classic.id, slim.id].sort(),
    );
  });

  it("keeps the place of an edited skin in the list", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(1_000);
    const old = await saveSkin("Old", "classic", "data:a", bytes);
    vi.setSystemTime(2_000);
    const other = await saveSkin("Other", "classic", "data:b", png(64, 32));
    vi.setSystemTime(3_000);
    const edited = await saveSkin("Old", "slim", "data:a", bytes, old);
    vi.useRealTimers();
    expect(edited.savedAt).toBe(1_000);
    expect((await listSavedSkins()).map((skin) => skin.id)).toEqual([other.id, edited.id]);
  });

  it("fails every operation on a library of an older build", async () => {
    await new Promise<void>((resolve) => {
      const open = indexedDB.open("project-orvane-wardrobe", 1);
      open.onsuccess = () => {
        open.result.close();
        resolve();
      };
    });
    await expect(listSavedSkins()).rejects.toThrow(OLD_LIBRARY);
  });
});

describe("account skin import", () => {
  const skin: SkinView = { url: "https://textures.example/texture/abc", model: "slim" };
  const account = (name: string, worn: SkinView | null): AccountChoice => ({
    profile: { name, uuid: name, skin: worn },
    remembered: true,
    needs_sign_in: false,
  });

  afterEach(() => vi.useRealTimers());

  it("adds one record and one mapping for two accounts wearing the same texture", async () => {
    const changed = vi.fn();
    window.addEventListener(LIBRARY_CHANGED, changed);
    const fetchPng = vi.fn(async () => ({
      url: "data:x",
      bytes: png(64, 64),
      name: "x",
      legacy: false,
    }));
    const done = new Promise<void>((resolve) => {
      const importSkin: ImportDependencies["importSkin"] = async (...args) => {
        await importAccountSkin(...args);
        resolve();
      };
      startAccountSkinImport([account("Alex", skin), account("Sam", skin)], {
        fetchPng,
        importSkin,
        readKeys: readImportedTextures,
      });
    });
    await done;
    expect(fetchPng).toHaveBeenCalledTimes(1);
    expect([...(await readImportedTextures()).keys()]).toEqual([textureKey(skin)]);
    expect(await listSavedSkins()).toHaveLength(1);
    expect(changed).toHaveBeenCalledTimes(1);
    window.removeEventListener(LIBRARY_CHANGED, changed);
  });

  it("leaves the mapping of a removed skin, so the skin is not imported again", async () => {
    const key = textureKey(skin);
    await importAccountSkin(
      key,
      "Alex",
      "slim",
      "data:x",
      png(64, 64),
      new AbortController().signal,
    );
    const [saved] = await listSavedSkins();
    await removeSavedSkin(saved!.id);
    await importAccountSkin(
      key,
      "Alex",
      "slim",
      "data:x",
      png(64, 64),
      new AbortController().signal,
    );
    expect(await listSavedSkins()).toHaveLength(0);
    expect((await readImportedTextures()).get(key)).toBe(saved!.id);
  });

  it("retries a failed pass after 5, 10, 20 … 300 seconds and at once when back online", async () => {
    vi.useFakeTimers();
    const readKeys = vi.fn(() => Promise.reject(new Error("offline")));
    const stop = startAccountSkinImport([account("Alex", skin)], {
      fetchPng: vi.fn(),
      importSkin: vi.fn(),
      readKeys,
    });
    const passes = async (ms: number) => {
      await vi.advanceTimersByTimeAsync(ms);
      return readKeys.mock.calls.length;
    };
    expect(await passes(0)).toBe(1);
    const delays = [5, 10, 20, 40, 80, 160, 300, 300];
    for (const [index, seconds] of delays.entries()) {
      expect(await passes(seconds * 1000 - 1)).toBe(index + 1);
      expect(await passes(1)).toBe(index + 2);
    }
    window.dispatchEvent(new Event("online"));
    expect(await passes(0)).toBe(delays.length + 2);
    stop();
    expect(await passes(600_000)).toBe(delays.length + 2);
  });
});
