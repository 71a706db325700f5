import { createContext, useContext } from "react";

export const SettingsContext = createContext<(() => void) | undefined>(undefined);

/** Opens the launcher settings dialog. */
export function useOpenSettings(): () => void {
  const open = useContext(SettingsContext);
  if (!open) throw new Error("SettingsContext is missing");
  return open;
}
