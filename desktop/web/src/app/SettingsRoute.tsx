import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { HomeView } from "../features/home/HomeView";
import { LauncherSettingsDialog } from "../features/settings/onDemand";

/** The home view with the launcher settings open; closing goes back to "/". */
export function SettingsRoute() {
  const navigate = useNavigate();
  const [open, setOpen] = useState(true);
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
