// Asks before removing a file that others need or that leaves managed dependencies unused.
import { useState } from "react";
import type { ContentFile } from "../../bridge/records";
import { Button } from "../../ui/controls";
import { Checkbox } from "../../ui/choices";
import { DialogFrame } from "../../ui/dialogs";
import { ArtworkList, type ArtworkItem } from "./artwork";

export interface RemovalPlan {
  row: ContentFile;
  dependents: ContentFile[];
  cleanupAlone: ContentFile[];
  cleanupWithDependents: ContentFile[];
}

export interface RemovalChoice {
  includeDependents: boolean;
  cleanup: ContentFile[];
}

export function RemoveContentDialog({
  plan,
  instanceId,
  kind,
  busy,
  nameOf,
  artworkOf,
  onCancel,
  onConfirm,
}: {
  plan: RemovalPlan | undefined;
  instanceId: string;
  kind: string;
  busy: boolean;
  nameOf: (row: ContentFile) => string;
  artworkOf: (row: ContentFile) => ArtworkItem;
  onCancel: () => void;
  onConfirm: (choice: RemovalChoice) => void;
}) {
  const [withDependents, setWithDependents] = useState(false);
  const [withCleanup, setWithCleanup] = useState(false);
  const [heldPlan, setHeldPlan] = useState(plan);
  if (plan !== heldPlan) {
    setHeldPlan(plan);
    setWithDependents(false);
    setWithCleanup(false);
  }
  const shown = plan ?? heldPlan;
  const dependents = shown?.dependents ?? [];
  const cleanup = withDependents
    ? (shown?.cleanupWithDependents ?? [])
    : (shown?.cleanupAlone ?? []);
  const count = 1 + (withDependents ? dependents.length : 0) + (withCleanup ? cleanup.length : 0);
  const list = (rows: ContentFile[]) => (
    <ArtworkList
      instanceId={instanceId}
      kind={kind}
      items={rows.map((row) => ({ id: row.filename, name: nameOf(row), artwork: artworkOf(row) }))}
    />
  );
  return (
    <DialogFrame
      open={plan !== undefined}
      title={shown ? `Remove ${nameOf(shown.row)}?` : "Remove"}
      className="remove-content-dialog"
      onClose={() => !busy && onCancel()}
    >
      {dependents.length > 0 ? (
        <section className="removal-group">
          <p>
            {dependents.length === 1 ? "This mod requires it" : "These mods require it"}, directly
            or through another mod. Removing it alone may prevent them from loading.
          </p>
          {list(dependents)}
          <label className="checkbox-row">
            <Checkbox
              checked={withDependents}
              onCheckedChange={(checked) => {
                setWithDependents(checked);
                setWithCleanup(false);
              }}
            />
            Also remove {dependents.length === 1 ? "the mod requiring it" : "the mods requiring it"}
          </label>
        </section>
      ) : null}
      {cleanup.length > 0 ? (
        <section className="removal-group">
          <p>
            {cleanup.length === 1
              ? "This managed dependency would no longer be required."
              : "These managed dependencies would no longer be required."}
          </p>
          {list(cleanup)}
          <label className="checkbox-row">
            <Checkbox checked={withCleanup} onCheckedChange={setWithCleanup} />
            Also remove {cleanup.length === 1 ? "this dependency" : "these dependencies"}
          </label>
        </section>
      ) : null}
      <div className="actions">
        <Button disabled={busy} onClick={onCancel} autoFocus>
          Cancel
        </Button>
        <Button
          className="danger-button"
          disabled={busy}
          onClick={() =>
            onConfirm({ includeDependents: withDependents, cleanup: withCleanup ? cleanup : [] })
          }
        >
          {count === 1 ? "Remove mod" : `Remove ${count} mods`}
        </Button>
      </div>
    </DialogFrame>
  );
}
