// The full-size viewer: the picture, its instance and time, its place in the list, and a
// filmstrip of the shots around it.
import type { KeyboardEvent, ReactNode, RefObject } from "react";
import { filmstripStart, type GalleryShot } from "../../lib/screenshots";
import { IconButton } from "../../ui/controls";
import { EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, DesignAsset } from "../../ui/icons";
import { ShotPicture } from "./ScreenshotTile";
import { everyPress } from "../../ui/presses";
import { TruncatedText } from "../../ui/text";

export function ScreenshotViewer({
  viewing,
  loaded,
  shown,
  openShot,
  list,
  position,
  backButton,
  iconOf,
  onClose,
  onMove,
  onDelete,
  onKeyDown,
}: {
  viewing: boolean;
  loaded: boolean;
  /** The shot on the stage; kept while the viewer fades out. */
  shown: GalleryShot | undefined;
  /** The shot the route names, while it exists. */
  openShot: GalleryShot | undefined;
  list: GalleryShot[];
  position: number;
  backButton: RefObject<HTMLButtonElement | null>;
  iconOf: (shot: GalleryShot) => ReactNode;
  onClose: () => void;
  onMove: (id: string) => void;
  onDelete: (shot: GalleryShot) => void;
  onKeyDown: (event: KeyboardEvent) => void;
}) {
  const count = list.length;
  const inList = position >= 0;
  return (
    <section
      className="screenshot-viewer screenshots-pane"
      aria-label="Screenshot viewer"
      data-visible={viewing ? "" : undefined}
      inert={!viewing}
      aria-hidden={viewing ? undefined : true}
      onKeyDown={onKeyDown}
    >
      <header className="screenshot-viewer-toolbar">
        <Tooltip content="Back to screenshots">
          <IconButton ref={backButton} aria-label="Back to screenshots" onClick={onClose}>
            <ActionIcon name="back" />
          </IconButton>
        </Tooltip>
        {shown ? (
          <div className="screenshot-viewer-heading">
            <Tooltip content={shown.filename}>
              <h2 className="screenshot-viewer-title">{shown.title}</h2>
            </Tooltip>
            <p className="screenshot-viewer-byline">
              <span className="screenshot-instance-icon">{iconOf(shown)}</span>
              <TruncatedText text={shown.instanceName} />
              <span aria-hidden="true"> · </span>
              {shown.timestampName ? shown.time : `${shown.day} · ${shown.time}`}
            </p>
          </div>
        ) : (
          <span />
        )}
        {inList && count > 1 ? (
          <span
            className="screenshot-position"
            aria-label={`Screenshot ${position + 1} of ${count}`}
          >
            {position + 1} / {count}
          </span>
        ) : null}
        {shown && openShot ? (
          <Tooltip content="Delete screenshot">
            <IconButton aria-label="Delete screenshot" onClick={() => onDelete(shown)}>
              <ActionIcon name="delete" />
            </IconButton>
          </Tooltip>
        ) : null}
      </header>
      <div className="screenshot-stage">
        {shown && (openShot || !viewing) ? (
          <ShotPicture
            key={`${shown.id}:${shown.modified}:${shown.size}`}
            shot={shown}
            view="full"
          />
        ) : viewing && loaded ? (
          <EmptyState icon={<DesignAsset name="imgImage.svg" />} title="Screenshot unavailable" />
        ) : null}
      </div>
      {inList && count > 1 ? (
        <nav className="screenshot-filmstrip" aria-label="Browse screenshots">
          <IconButton
            aria-label="Previous screenshot"
            {...everyPress}
            disabled={position === 0}
            onClick={() => onMove(list[position - 1]!.id)}
          >
            <ActionIcon name="previous" />
          </IconButton>
          {list
            .slice(filmstripStart(position + 1, count) - 1, filmstripStart(position + 1, count) + 4)
            .map((shot) => (
              <button
                key={shot.id}
                type="button"
                className="screenshot-filmstrip-item"
                aria-label={`Show ${shot.filename} from ${shot.instanceName}`}
                aria-current={shot.id === shown?.id ? true : undefined}
                onClick={() => onMove(shot.id)}
              >
                <ShotPicture key={`${shot.modified}:${shot.size}`} shot={shot} view="thumbnail" />
              </button>
            ))}
          <IconButton
            aria-label="Next screenshot"
            {...everyPress}
            disabled={position === count - 1}
            onClick={() => onMove(list[position + 1]!.id)}
          >
            <ActionIcon name="next" />
          </IconButton>
        </nav>
      ) : null}
    </section>
  );
}
