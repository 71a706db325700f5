// Runs beside every view: the wardrobe itself is fetched only when it is opened.
import { useEffect, useMemo } from "react";
import type { AccountChoice } from "../../bridge/records";
import { useAuth } from "../../store/provider";
import { startAccountSkinImport } from "./skinLibrary";

/** Keeps the library in step with the skins that the signed-in accounts wear. */
export function useAccountSkinImport() {
  const accounts = useAuth((data) => data.session?.accounts);
  const key = useMemo(() => JSON.stringify(accounts ?? []), [accounts]);
  useEffect(() => startAccountSkinImport(JSON.parse(key) as AccountChoice[]), [key]);
}
