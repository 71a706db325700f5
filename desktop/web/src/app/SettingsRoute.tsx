import { useNavigate } from "@tanstack/react-router";
import { useContext, useEffect, useState } from "react";
import { HomeView } from "../features/home/HomeView";
import { LauncherSettingsDialog } from "../features/settings/onDemand";
import { SettingsRouteContext } from "../features/settings/settingsContext";

/** The home view with the launcher settings open; closing goes back to "/". */
export function SettingsRoute() {
  const navigate = useNavigate();
  const [open, setOpen] = useState(true);
  const shown = useContext(SettingsRouteContext);
  useEffect(() => {
    shown(open);
    return () => shown(false);
  }, [shown, open]);
  return (
    <>
      <HomeView />
      <LauncherSettingsDialog
        open={open}
        onOpenChange={setOpen}
        // A page change the player made from the dialog goes where it was headed.
        onClosed={(navigated) => void (navigated || navigate({ to: "/" }))}
      />
    </>
  );
}
