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
        onClosed={() => void navigate({ to: "/" })}
      />
    </>
  );
}
