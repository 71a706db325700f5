// The launcher settings as the first page holds them: their script is fetched when they first open.
import { lazyDialog } from "../../ui/lazyDialog";

export const LauncherSettingsDialog = lazyDialog(() =>
  import("./LauncherSettingsDialog").then((module) => module.LauncherSettingsDialog),
);
