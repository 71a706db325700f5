// A screenshot's card in the gallery, and the picture that every view of a screenshot shows.
import { useState, type ReactNode } from "react";
import { screenshotUrl } from "../../bridge/shell";
import type { GalleryShot } from "../../lib/screenshots";
import { IconButton } from "../../ui/controls";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, DesignAsset } from "../../ui/icons";
import { TruncatedText } from "../../ui/text";

export function ScreenshotTile({
  shot,
  icon,
  byDate,
  onOpen,
  onDelete,
}: {
  shot: GalleryShot;
  icon: ReactNode;
  byDate: boolean;
  onOpen: () => void;
  onDelete: () => void;
}) {
  return (
    <div className="screenshot-tile">
      <button
        type="button"
        className="screenshot-card"
        data-shot={shot.id}
        aria-label={`View ${shot.filename} from ${shot.instanceName}`}
        onClick={onOpen}
      >
        <ShotPicture key={`${shot.modified}:${shot.size}`} shot={shot} view="thumbnail" />
        <span className="screenshot-overlay">
          <span className="screenshot-instance-icon">{icon}</span>
          <TruncatedText text={shot.instanceName} className="screenshot-instance-name" />
          <span className="screenshot-time">
            {byDate ? shot.time : `${shot.dayLabel} · ${shot.time}`}
          </span>
        </span>
      </button>
      <Tooltip content={`Delete ${shot.filename} from ${shot.instanceName}`}>
        <IconButton
          className="screenshot-delete"
          aria-label={`Delete ${shot.filename} from ${shot.instanceName}`}
          onClick={onDelete}
        >
          <ActionIcon name="delete" />
        </IconButton>
      </Tooltip>
    </div>
  );
}

/** A thumbnail or a full picture, the thumbnail standing in until the full one has loaded. */
export function ShotPicture({ shot, view }: { shot: GalleryShot; view: "thumbnail" | "full" }) {
  const [state, setState] = useState<"loading" | "ready" | "failed">("loading");
  const url = screenshotUrl(shot.instanceId, shot.key, shot.modified, shot.size, view);
  const full = view === "full";
  const picture = (
    <img
      src={url}
      alt={full ? shot.filename : ""}
      loading={full ? "eager" : "lazy"}
      decoding="async"
      draggable={false}
      ref={(image) => {
        if (image?.complete && image.naturalWidth > 0 && state === "loading") setState("ready");
      }}
      onLoad={() => setState("ready")}
      onError={() => setState("failed")}
    />
  );
  if (state === "failed")
    return (
      <span
        className="screenshot-picture screenshot-failed"
        role="img"
        aria-label="Image unavailable"
      >
        <DesignAsset name="imgImage.svg" />
      </span>
    );
  return (
    <span
      className="screenshot-picture loading-crossfade"
      data-ready={state === "ready" ? "" : undefined}
    >
      {full && state !== "ready" ? (
        <img
          className="screenshot-standin"
          src={screenshotUrl(shot.instanceId, shot.key, shot.modified, shot.size, "thumbnail")}
          alt=""
        />
      ) : null}
      {picture}
    </span>
  );
}
