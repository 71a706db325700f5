import { useEffect, useRef, useState } from "react";
import { GROUP_NAME_LIMIT, renameCheck, type GroupEdit } from "../../lib/groups";
import { useLauncher, useLauncherActions } from "../../store/provider";
import { Button, TextField } from "../../ui/controls";
import { ConfirmDialog, DialogFrame } from "../../ui/dialogs";

/** The rename and delete dialogs of a group, shown over any page. */
export function GroupEditDialog() {
  const launcher = useLauncherActions();
  const edit = useLauncher((data) => data.groupEdit);
  const groups = useLauncher((data) => data.groups);
  const [held, setHeld] = useState<GroupEdit | undefined>();
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (edit && edit.kind !== "create") {
      setHeld(edit);
      setOpen(true);
      if (edit.kind === "rename") setName(edit.group.name);
    }
  }, [edit]);
  // An edit started while the dialog was closing is the player's next one: it stays.
  const closed = () => {
    setHeld(undefined);
    if (edit === held) launcher.setGroupEdit(undefined);
  };
  if (!held || held.kind === "create") return null;
  if (held.kind === "delete") {
    return (
      <ConfirmDialog
        open={open}
        title={`Delete “${held.group.name}”?`}
        description={
          held.group.instances.length > 0
            ? "Its instances will move to Ungrouped."
            : "This group is empty."
        }
        cancelLabel="Cancel"
        confirmLabel="Delete group"
        onCancel={() => setOpen(false)}
        onConfirm={() => {
          if (launcher.finishGroupEdit(held, "")) setOpen(false);
        }}
        onClosed={closed}
      />
    );
  }
  const { error, canSave } = renameCheck(groups, held.group, name);
  return (
    <DialogFrame
      open={open}
      title="Rename group"
      onClose={() => setOpen(false)}
      onClosed={closed}
      initialFocus={field}
    >
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (canSave && launcher.finishGroupEdit(held, name)) setOpen(false);
        }}
      >
        <TextField
          ref={field}
          label="Group name"
          required
          maxLength={GROUP_NAME_LIMIT}
          value={name}
          error={error}
          onChange={(event) => setName(event.target.value)}
        />
        <div className="actions">
          <Button onClick={() => setOpen(false)}>Cancel</Button>
          <Button variant="primary" type="submit" disabled={!canSave}>
            Save changes
          </Button>
        </div>
      </form>
    </DialogFrame>
  );
}
