import type { PackLink } from "../../bridge/records";
import { Button } from "../../ui/controls";

/** Whether a linked instance can move to another pack version: a catalogue pack needs its
 * project, a pack from a local archive takes another archive. */
export const packVersionChangeable = (pack: PackLink | null | undefined) =>
  !!pack && (!pack.provider || !!pack.project_id);

/** The pack version of a linked instance in its heading: a button that opens the version dialog
 * when the version can change, otherwise the version as text. */
export function PackVersion({
  pack,
  disabled,
  onChange,
}: {
  pack: PackLink;
  disabled: boolean;
  onChange: () => void;
}) {
  if (!packVersionChangeable(pack))
    return pack.version ? <span className="instance-pack-version">Pack {pack.version}</span> : null;
  return (
    <span className="instance-pack-version">
      <Button
        variant="text"
        className="pack-version-trigger"
        aria-label={`Change modpack version, currently ${pack.version ?? "unknown"}`}
        aria-haspopup="dialog"
        disabled={disabled}
        onClick={onChange}
      >
        {pack.version ? `Pack ${pack.version}` : "Pack version"} <span aria-hidden="true">›</span>
      </Button>
    </span>
  );
}
