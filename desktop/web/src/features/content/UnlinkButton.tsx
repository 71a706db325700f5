import { IconButton } from "../../ui/controls";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";

/** Opens the unlink dialog of a modpack instance; disabled while unlinking is not possible. */
export function UnlinkButton({
  packName,
  onUnlink,
}: {
  packName?: string | undefined;
  onUnlink?: (() => void) | undefined;
}) {
  const label = packName ? `Unlink ${packName}` : "Unlink modpack";
  return (
    <Tooltip content={label}>
      <IconButton
        className="pack-unlink"
        aria-label={label}
        aria-haspopup="dialog"
        disabled={!onUnlink}
        onClick={onUnlink}
      >
        <ActionIcon name="lock" />
      </IconButton>
    </Tooltip>
  );
}
