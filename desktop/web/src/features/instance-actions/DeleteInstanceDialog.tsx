import { useRef } from "react";
import * as commands from "../../bridge/commands";
import type { Instance } from "../../bridge/records";
import { useLauncherActions } from "../../store/provider";
import { Button } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { useBusyRunner } from "./useBusyRunner";

export function DeleteInstanceDialog({
  instance,
  open,
  locked,
  onClose,
  onDeleted,
}: {
  instance: Instance;
  open: boolean;
  locked: boolean;
  onClose: () => void;
  onDeleted: () => void;
}) {
  const launcher = useLauncherActions();
  const { busy: deleting, error, setError, run } = useBusyRunner();
  const deleted = useRef(false);
  const cancel = useRef<HTMLButtonElement>(null);
  const remove = () => {
    if (locked) return;
    void run(async () => {
      await commands.deleteInstance(instance.id);
      launcher.forgetInstance(instance.id);
      deleted.current = true;
      onClose();
    });
  };
  return (
    <DialogFrame
      open={open}
      title={`Delete “${instance.name}”?`}
      initialFocus={cancel}
      onClose={() => !deleting && onClose()}
      onClosed={() => {
        setError("");
        if (deleted.current) {
          deleted.current = false;
          onDeleted();
        }
      }}
    >
      <p>
        The game folder, including worlds, mods, and settings, will move to the system Trash. If
        that fails, the folder will be permanently deleted.
      </p>
      <p className="instance-delete-path">{instance.directory}</p>
      {error ? (
        <p className="error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="actions">
        <Button ref={cancel} disabled={deleting} onClick={onClose}>
          Cancel
        </Button>
        <Button className="danger-button" disabled={locked || deleting} onClick={remove}>
          Delete instance
        </Button>
      </div>
    </DialogFrame>
  );
}
