import { createContext, useContext } from "react";

export const SettingsContext = createContext<(() => void) | undefined>(undefined);

/** Tells the layout whether the settings route holds its dialog open, so that the rail shows the
 * settings open there as it does for the layout's own dialog. */
export const SettingsRouteContext = createContext<(open: boolean) => void>(() => undefined);

/** Opens the launcher settings dialog. */
export function useOpenSettings(): () => void {
  const open = useContext(SettingsContext);
  if (!open) throw new Error("SettingsContext is missing");
  return open;
}
