// Platform operations of the shell: dialogs, the opener, window actions, screenshot addresses.
import { invoke } from "./wire";

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  filters?: { name: string; extensions: string[] }[];
}

/** Asks for one file or folder; resolves to its path, or null when the dialog was cancelled. */
export const openDialog = (options: OpenDialogOptions) =>
  invoke<string | null>("shell.open_dialog", { ...options, multiple: false });

/** Asks for several files; resolves to their paths, empty when the dialog was cancelled. */
export async function openFiles(options: OpenDialogOptions): Promise<string[]> {
  const chosen = await invoke<string | string[] | null>("shell.open_dialog", {
    ...options,
    multiple: true,
  });
  return chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
}

export const openUrl = (url: string) => invoke<null>("shell.open_url", { url });

export const windowMinimize = () => invoke<null>("shell.window_minimize");
export const windowToggleMaximize = () => invoke<null>("shell.window_toggle_maximize");
export const windowClose = () => invoke<null>("shell.window_close");
export const windowStartDragging = () => invoke<null>("shell.window_start_dragging");

/** The address of a screenshot of an instance, as the `screenshot` scheme serves it. */
export function screenshotUrl(
  instanceId: string,
  key: string,
  modified: number,
  size: number,
  view: "thumbnail" | "full",
): string {
  return `screenshot://localhost/${encodeURIComponent(instanceId)}/${encodeURIComponent(key)}?v=${modified}-${size}&view=${view}`;
}
