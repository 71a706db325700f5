// What the instance page asks of the native side beyond saving: verifying the instance's files
// and unlinking it from its modpack.
import * as commands from "../../bridge/commands";
import type { Instance } from "../../bridge/records";
import { announceContentChanged } from "../../lib/contentEvents";
import { useLauncherActions } from "../../store/provider";
import type { useBusyRunner } from "../instance-actions/useBusyRunner";

/** `saveEdits` saves what is unsaved: the files verified are those of the edits. */
export function useInstanceCommands(
  instance: Instance,
  saveEdits: () => Promise<void>,
  runner: ReturnType<typeof useBusyRunner>,
) {
  const launcher = useLauncherActions();
  const verify = () =>
    void launcher.runJob(
      "prepare",
      `prepare:${instance.id}`,
      instance.name,
      async () => {
        try {
          await saveEdits();
          launcher.setLaunchPlan(instance.id, undefined);
          launcher.setLaunchPlan(
            instance.id,
            await commands.prepare({ id: instance.id, launch: false }),
          );
        } finally {
          window.dispatchEvent(new Event("orvane-account-changed"));
        }
        return 0;
      },
      instance.id,
      { success: "Instance files verified." },
    );
  /** Unlinks the modpack; `onUnlinked` runs once the instance stands on its own. */
  const unlink = (onUnlinked: () => void) =>
    void runner.run(async () => {
      const stored = await commands.unlinkModpack(instance.id);
      launcher.upsert(stored);
      launcher.setLaunchPlan(instance.id, undefined);
      onUnlinked();
      announceContentChanged(instance.id);
    });
  return { verify, unlink };
}
