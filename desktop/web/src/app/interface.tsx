// The interface proper, started by the page's entry once the start-up screen is drawn.
import { RouterProvider } from "@tanstack/react-router";
import { lazy, StrictMode, Suspense, useState } from "react";
import { createRoot } from "react-dom/client";
import { isNative } from "../bridge/wire";
import { installPreviewBridge } from "../preview/fakeBridge";
import { LauncherProvider } from "../store/provider";
import { localStore } from "../store/storage";
import { ToastHost, TooltipProvider } from "../ui/feedback";
import {
  installRepeatPressRule,
  installShellContextMenu,
  installWindowDragging,
  useKeyboardNavigationMarker,
} from "./documentListeners";
import { createLauncherRouter } from "./routes";
import { useStartupProgress } from "./startup";

const THEME_KEY = "orvane-theme";

// Only a detached log window shows it: the launcher window does not fetch its script.
const LogWindow = lazy(() =>
  import("../features/logs/LogWindow").then((module) => ({ default: module.LogWindow })),
);

function LauncherRoot() {
  useKeyboardNavigationMarker();
  const [router] = useState(createLauncherRouter);
  return (
    <TooltipProvider>
      <LauncherProvider>
        <RouterProvider router={router} />
        <ToastHost />
      </LauncherProvider>
    </TooltipProvider>
  );
}

/** The detached log window: it stands complete as soon as it is drawn. */
function LogRoot({ instanceId }: { instanceId: string }) {
  useKeyboardNavigationMarker();
  useStartupProgress(1);
  return (
    <TooltipProvider>
      <Suspense fallback={null}>
        <LogWindow instanceId={instanceId} />
      </Suspense>
    </TooltipProvider>
  );
}

installPreviewBridge(new URLSearchParams(window.location.search).get("preview"));
installRepeatPressRule();
if (isNative()) {
  installShellContextMenu();
  installWindowDragging();
}
document.documentElement.setAttribute("data-theme", localStore.read(THEME_KEY) ?? "orvane");
const logInstance = new URLSearchParams(window.location.search).get("logInstance");
createRoot(document.getElementById("root")!).render(
  <StrictMode>{logInstance ? <LogRoot instanceId={logInstance} /> : <LauncherRoot />}</StrictMode>,
);
