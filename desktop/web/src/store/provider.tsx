import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { isNative } from "../bridge/wire";
import { prewarmDiscovery } from "../lib/prefetch";
import { errorToast } from "../ui/feedback";
import { readiness, shownProfile, type AuthData } from "./auth";
import { Launcher, type LauncherData } from "./launcher";
import { updatesView } from "./selfUpdates";
import { localStore } from "./storage";
import { useSelector } from "./store";
import type { PackTrackerState } from "../lib/packInstalls";
import type { FriendAction } from "../bridge/records";
import { socialView } from "./social";

const LauncherContext = createContext<Launcher | undefined>(undefined);

/** True outside the shell with the page query `preview` = "design". */
export const isDesignPreview = () =>
  !isNative() && new URLSearchParams(window.location.search).get("preview") === "design";

export function LauncherProvider({
  children,
  launcher,
}: {
  children: ReactNode;
  launcher?: Launcher;
}) {
  const [held] = useState(
    () =>
      launcher ??
      new Launcher({
        native: isNative(),
        preview: isDesignPreview(),
        storage: localStore,
        toast: errorToast,
        prewarm: prewarmDiscovery,
      }),
  );
  useEffect(() => {
    held.start();
    return () => held.stop();
  }, [held]);
  return <LauncherContext.Provider value={held}>{children}</LauncherContext.Provider>;
}

/** The store's operations. */
export function useLauncherActions(): Launcher {
  const launcher = useContext(LauncherContext);
  if (!launcher) throw new Error("LauncherProvider is missing");
  return launcher;
}

/** Part of the launcher state, re-rendering only when the selected value changes. */
export function useLauncher<S>(selector: (data: LauncherData) => S): S {
  return useSelector(useLauncherActions().store, selector);
}

/** Part of the account state. */
export function useAuth<S>(selector: (data: AuthData) => S): S {
  return useSelector(useLauncherActions().auth.store, selector);
}

export const useReadiness = () => useAuth(readiness);
export const useShownProfile = () => useAuth(shownProfile);

/** The modpack install tracker's state. */
export function usePackInstalls<S>(selector: (state: PackTrackerState) => S): S {
  return useSelector(useLauncherActions().packs.store, selector);
}

/** True while instances are first loaded or interrupted modpack installs are being restored. */
export function useLauncherLoading(): boolean {
  const instances = useLauncher((data) => !data.instancesLoaded);
  const restoring = usePackInstalls((state) => state.restoring);
  return instances || restoring;
}

export function useUpdates() {
  const updates = useLauncher((data) => data.updates);
  const account = useAuth((data) => data.session?.account?.uuid);
  const restoring = useAuth((data) => data.restoring);
  return updatesView(updates, account, restoring);
}

/** The social client as the views read it, with its `change`. */
/** The friends service as the views see it, with the one way to change it. */
export type SocialAccess = ReturnType<typeof useSocial>;

export function useSocial() {
  const launcher = useLauncherActions();
  const view = useSelector(launcher.social.store, socialView);
  return { ...view, change: (action: FriendAction) => launcher.social.change(action) };
}
