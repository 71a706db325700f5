import type { ReactNode, Ref } from "react";
import { ProgressBar, type Meter } from "../../ui/display";
import { DesignAsset, InstanceArtwork } from "../../ui/icons";
import { TruncatedText } from "../../ui/text";

export interface Tile {
  id: string;
  name: string;
  icon?: string | null;
  description: string;
  progress?: Meter;
  paused?: boolean;
}

export function InstanceTile({
  tile,
  onOpen,
  action,
  openRef,
}: {
  tile: Tile;
  onOpen: () => void;
  action?: ReactNode;
  openRef?: Ref<HTMLButtonElement>;
}) {
  return (
    <div className="instance-tile">
      <button type="button" className="instance-tile-open" ref={openRef} onClick={onOpen}>
        <span className="instance-tile-art" aria-hidden="true">
          <InstanceArtwork source={tile.icon} fallback={<DesignAsset name="imgImagesmode.svg" />} />
          {tile.progress ? <TransferOverlay meter={tile.progress} paused={tile.paused} /> : null}
        </span>
        <span className="instance-tile-copy">
          <TruncatedText text={tile.name} className="instance-tile-name" />
          {tile.progress ? <span className="sr-only">{tile.progress.label}</span> : null}
          <small>{tile.description}</small>
        </span>
      </button>
      {action ? <div className="instance-tile-action">{action}</div> : null}
    </div>
  );
}

/** The percent and bar laid over the art of an instance whose modpack is being installed. */
export function TransferOverlay({ meter, paused }: { meter: Meter; paused?: boolean | undefined }) {
  return (
    <span className="instance-tile-transfer" aria-hidden="true">
      {Math.floor((100 * meter.value) / meter.max)}%
      <ProgressBar meter={meter} paused={paused} />
    </span>
  );
}
