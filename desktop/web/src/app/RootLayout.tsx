import { Outlet, useLocation } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { isNative } from "../bridge/wire";
import { AddAccountDialog } from "../features/account/AddAccountDialog";
import { GroupEditDialog } from "../features/groups/GroupEditDialog";
import { useCreateDialog } from "../features/instance-actions/useCreateDialog";
import { RequiredFilesDialog } from "../features/notifications/RequiredFilesDialog";
import { LauncherSettingsDialog } from "../features/settings/onDemand";
import { SettingsContext, SettingsRouteContext } from "../features/settings/settingsContext";
import { useAccountSkinImport } from "../features/wardrobe/accountSkinImport";
import { useAuth, useLauncher, useLauncherLoading } from "../store/provider";
import { Footer } from "./Footer";
import { InstanceSearchDialog } from "./InstanceSearchDialog";
import { NavigationRail } from "./NavigationRail";
import { pageTitle } from "./pageTitle";
import { useStartupProgress } from "./startup";
import { Toolbar } from "./Toolbar";

/** Advances the start-up screen as the first loads finish. A component of its own, like the
 * skin import below, so that what they follow re-renders nothing else of the frame. */
function StartupProgress() {
  // The instance list counts as loaded once interrupted pack installs are restored too.
  const loaded = !useLauncherLoading();
  const recentLoaded = useLauncher((data) => !data.recent.loading);
  const authLoaded = useAuth((data) => !data.initialLoading);
  useStartupProgress((1 + Number(loaded) + Number(recentLoaded) + Number(authLoaded)) / 4);
  return null;
}

function AccountSkinImport() {
  useAccountSkinImport();
  return null;
}

export function RootLayout() {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [routeSettingsOpen, setRouteSettingsOpen] = useState(false);
  const create = useCreateDialog();
  const [searchOpen, setSearchOpen] = useState(false);
  const path = useLocation({ select: (location) => location.pathname });
  const title = pageTitle(path);
  useEffect(() => {
    document.title = `${title} · Project Orvane`;
  }, [title]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "k") {
        event.preventDefault();
        setSearchOpen(true);
      }
    };
    const onSearch = () => setSearchOpen(true);
    window.addEventListener("keydown", onKey);
    window.addEventListener("orvane-search", onSearch);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("orvane-search", onSearch);
    };
  }, []);
  const openSettings = useCallback(() => setSettingsOpen(true), []);
  return (
    <SettingsContext.Provider value={openSettings}>
      <StartupProgress />
      <AccountSkinImport />
      <Stage>
        <a
          className="skip-link"
          href="#page-content"
          onClick={(event) => {
            event.preventDefault();
            document.getElementById("page-content")?.focus();
          }}
        >
          Skip to content
        </a>
        <div className="app-window">
          <div className="launcher-workspace">
            <NavigationRail
              settingsOpen={settingsOpen || routeSettingsOpen}
              onSettings={openSettings}
              onCreate={create.open}
            />
            <div className="app-main">
              <Toolbar />
              <div id="page-content" className="page-viewport" tabIndex={-1}>
                <SettingsRouteContext.Provider value={setRouteSettingsOpen}>
                  <Outlet />
                </SettingsRouteContext.Provider>
              </div>
            </div>
          </div>
          <Footer />
        </div>
        <AddAccountDialog origin="launcher" />
        <GroupEditDialog />
        {path === "/settings" ? null : (
          <LauncherSettingsDialog open={settingsOpen} onOpenChange={setSettingsOpen} />
        )}
        <InstanceSearchDialog open={searchOpen} onClose={() => setSearchOpen(false)} />
        {create.dialog}
        <RequiredFilesDialog />
      </Stage>
    </SettingsContext.Provider>
  );
}

function Stage({ children }: { children: ReactNode }) {
  const platform = useMemo(() => {
    // On Linux the page takes neither class, whatever else the user agent claims.
    if (!isNative() || navigator.userAgent.includes("Linux")) return "";
    if (navigator.userAgent.includes("Mac")) return "platform-macos";
    if (navigator.userAgent.includes("Windows")) return "platform-windows";
    return "";
  }, []);
  return <div className={`desktop-stage ${platform}`}>{children}</div>;
}
