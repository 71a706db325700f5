// The saved skins and the account textures imported into them, read again whenever the library
// changes anywhere in the launcher.
import { useEffect, useState } from "react";
import {
  LIBRARY_CHANGED,
  listSavedSkins,
  readImportedTextures,
  type SavedSkin,
} from "./skinLibrary";

export function useSkinLibrary() {
  const [library, setLibrary] = useState<SavedSkin[]>([]);
  const [imported, setImported] = useState<ReadonlyMap<string, string>>(new Map());
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let latest = 0;
    let live = true;
    const read = () => {
      const number = ++latest;
      Promise.all([listSavedSkins(), readImportedTextures()]).then(
        ([skins, textures]) => {
          if (!live || number !== latest) return;
          setLibrary(skins);
          setImported(textures);
          setFailed(false);
        },
        () => live && number === latest && setFailed(true),
      );
    };
    read();
    window.addEventListener(LIBRARY_CHANGED, read);
    return () => {
      live = false;
      window.removeEventListener(LIBRARY_CHANGED, read);
    };
  }, []);
  return { library, setLibrary, imported, setImported, failed, setFailed };
}
