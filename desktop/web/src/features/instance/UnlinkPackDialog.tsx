import { Button } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { TruncatedText } from "../../ui/text";

/** Asks before an instance leaves its modpack for good; closes only while nothing runs. */
export function UnlinkPackDialog({
  instanceName,
  open,
  busy,
  onClose,
  onUnlink,
}: {
  instanceName: string;
  open: boolean;
  busy: boolean;
  onClose: () => void;
  onUnlink: () => void;
}) {
  return (
    <DialogFrame open={open} title="Unlink this modpack?" onClose={() => !busy && onClose()}>
      <p>
        <strong>Unlinking is permanent.</strong> <TruncatedText text={instanceName} wrap /> becomes
        a regular instance and can no longer receive modpack updates.
      </p>
      <p>
        You keep your <strong>worlds and installed files</strong>. You can edit the bundled content
        and change the loader settings.
      </p>
      <div className="actions">
        <Button disabled={busy} onClick={onClose}>
          Cancel
        </Button>
        <Button className="danger-button" disabled={busy} onClick={onUnlink}>
          Unlink modpack
        </Button>
      </div>
    </DialogFrame>
  );
}
