// The screenshots of every instance in one gallery: search, sort and grouping, a full-size
// viewer with a filmstrip and arrow keys, and deletion to the system trash.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import "./screenshots.css";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Gallery } from "../../bridge/records";
import { screenshotUrl } from "../../bridge/shell";
import { isNative } from "../../bridge/wire";
import { PeriodicTask } from "../../lib/periodicTask";
import {
  afterDeletion,
  arrangeShots,
  filmstripStart,
  galleryShot,
  type GalleryShot,
  type ShotGrouping,
  type ShotSort,
} from "../../lib/screenshots";
import { useLauncher } from "../../store/provider";
import { Button, IconButton, Select } from "../../ui/controls";
import { ConfirmDialog } from "../../ui/dialogs";
import { CollapsibleSection, EmptyState, InlineSearch } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, DesignAsset, InstanceArtwork } from "../../ui/icons";

const SORTS = [
  { value: "newest", label: "Newest first" },
  { value: "oldest", label: "Oldest first" },
  { value: "name", label: "Name (A–Z)" },
  { value: "name-desc", label: "Name (Z–A)" },
];
const GROUPINGS = [
  { value: "none", label: "Ungrouped" },
  { value: "instance", label: "By instance" },
  { value: "date", label: "By date" },
];

interface GalleryState {
  shots: GalleryShot[];
  unavailable: string[];
}

const fromGallery = (gallery: Gallery): GalleryState => {
  const now = Date.now();
  return {
    shots: gallery.shots.map((shot) => galleryShot(shot, now)),
    unavailable: gallery.unavailable,
  };
};

function useGallery() {
  const native = isNative();
  const [gallery, setGallery] = useState<GalleryState | undefined>(
    native ? undefined : { shots: [], unavailable: [] },
  );
  const [error, setError] = useState("");
  const generation = useRef(0);
  useEffect(() => {
    if (!native) return;
    const task = new PeriodicTask(
      async (isAlive) => {
        const held = generation.current;
        try {
          const answer = await commands.screenshots();
          if (isAlive() && held === generation.current) {
            setGallery(fromGallery(answer));
            setError("");
          }
          return true;
        } catch (failure) {
          if (isAlive()) setError(errorText(failure));
          return false;
        }
      },
      15_000,
      30_000,
    );
    return () => task.stop();
  }, [native]);
  const removeShot = (shot: GalleryShot) => {
    generation.current += 1;
    setGallery((held) =>
      held
        ? {
            ...held,
            shots: held.shots.filter(
              (entry) => !(entry.instanceId === shot.instanceId && entry.key === shot.key),
            ),
          }
        : held,
    );
  };
  return { gallery, error, removeShot };
}

export function ScreenshotsView() {
  const navigate = useNavigate();
  const open = useSearch({ strict: false, select: (search: { shot?: string }) => search.shot });
  const instances = useLauncher((data) => data.instances);
  const icons = useMemo(
    () => new Map(instances.map((instance) => [instance.id, instance.icon_url])),
    [instances],
  );
  const { gallery, error, removeShot } = useGallery();
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<ShotSort>("newest");
  const [grouping, setGrouping] = useState<ShotGrouping>("none");
  const [deleting, setDeleting] = useState<GalleryShot | undefined>();
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteError, setDeleteError] = useState("");
  const opener = useRef<string | undefined>(undefined);
  const fromCard = useRef(false);
  const backButton = useRef<HTMLButtonElement>(null);
  const library = useRef<HTMLDivElement>(null);
  const lastShown = useRef<GalleryShot | undefined>(undefined);

  const groups = useMemo(
    () => arrangeShots(gallery?.shots ?? [], query, sort, grouping),
    [gallery, query, sort, grouping],
  );
  const list = useMemo(() => groups.flatMap((group) => group.shots), [groups]);
  const viewing = open !== undefined;
  const openShot = gallery?.shots.find((shot) => shot.id === open);
  if (openShot) lastShown.current = openShot;
  const shown = viewing ? openShot : lastShown.current;
  const position = shown ? list.findIndex((shot) => shot.id === shown.id) : -1;

  const iconOf = (shot: GalleryShot) => (
    <InstanceArtwork
      source={icons.get(shot.instanceId)}
      fallback={<DesignAsset name="imgImage.svg" />}
    />
  );

  const openViewer = (shot: GalleryShot) => {
    opener.current = shot.id;
    fromCard.current = true;
    void navigate({ to: "/screenshots", search: { shot: shot.id } });
  };
  const moveTo = (id: string) =>
    void navigate({ to: "/screenshots", search: { shot: id }, replace: true, resetScroll: false });
  const closeViewer = () => {
    if (fromCard.current) {
      fromCard.current = false;
      window.history.back();
    } else void navigate({ to: "/screenshots", search: {}, replace: true });
  };

  const wasViewing = useRef(viewing);
  useEffect(() => {
    if (viewing && !wasViewing.current) backButton.current?.focus();
    if (!viewing && wasViewing.current) {
      const cards = library.current?.querySelectorAll<HTMLElement>(".screenshot-card");
      const card = [...(cards ?? [])].find((element) => element.dataset.shot === opener.current);
      (
        card ??
        cards?.[0] ??
        library.current?.querySelector<HTMLElement>(".inline-search button")
      )?.focus();
    }
    wasViewing.current = viewing;
  }, [viewing]);

  const onViewerKey = (event: KeyboardEvent) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || deleteOpen) return;
    if (event.key === "Escape") {
      event.preventDefault();
      closeViewer();
    } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
      event.preventDefault();
      const next = list[position + (event.key === "ArrowLeft" ? -1 : 1)];
      if (position >= 0 && next) moveTo(next.id);
    }
  };

  const askDelete = (shot: GalleryShot) => {
    if (deleteOpen) return;
    setDeleting(shot);
    setDeleteError("");
    setDeleteOpen(true);
  };
  const confirmDelete = async () => {
    if (!deleting || deleteBusy) return;
    setDeleteBusy(true);
    try {
      await commands.deleteScreenshot(deleting);
      if (deleting.id === open) {
        const next = afterDeletion(list, deleting.id);
        if (next) moveTo(next);
        else closeViewer();
      }
      removeShot(deleting);
      setDeleteOpen(false);
    } catch (failure) {
      setDeleteError(errorText(failure));
    } finally {
      setDeleteBusy(false);
    }
  };

  const loaded = gallery !== undefined;
  const count = list.length;
  const inList = position >= 0;
  return (
    <main className="content-page screenshots-page">
      <div
        ref={library}
        className="screenshots-library screenshots-pane"
        data-visible={viewing ? undefined : ""}
        inert={viewing}
        aria-hidden={viewing ? true : undefined}
      >
        <div className="screenshots-toolbar">
          <InlineSearch label="Search screenshots" value={query} onValueChange={setQuery}>
            <h1>Screenshots</h1>
          </InlineSearch>
          <Select
            label="Sort screenshots"
            value={sort}
            options={SORTS}
            onValueChange={(value) => setSort(value as ShotSort)}
          />
          <Select
            label="Group screenshots"
            value={grouping}
            options={GROUPINGS}
            onValueChange={(value) => setGrouping(value as ShotGrouping)}
          />
        </div>
        <div className="screenshots-scroll" aria-busy={!loaded && !error}>
          {error ? (
            <p className="error" role="alert">
              Couldn’t load screenshots. {error}
            </p>
          ) : null}
          {gallery && gallery.unavailable.length > 0 ? (
            <p className="settings-note" role="status">
              Couldn’t read screenshots from {gallery.unavailable.join(", ")}.
            </p>
          ) : null}
          <div className="loading-crossfade" data-ready={loaded ? "" : undefined}>
            {!loaded ? (
              <div className="screenshot-grid" aria-hidden="true">
                {Array.from({ length: 8 }, (_, index) => (
                  <span key={index} className="screenshot-tile screenshot-placeholder" />
                ))}
              </div>
            ) : count === 0 ? (
              query.trim() ? (
                <EmptyState
                  icon="search"
                  title="No matching screenshots"
                  action={<Button onClick={() => setQuery("")}>Clear search</Button>}
                />
              ) : (
                <EmptyState icon={<DesignAsset name="imgImage.svg" />} title="No screenshots yet" />
              )
            ) : (
              groups.map((group) => {
                const grid = (
                  <div className="screenshot-grid">
                    {group.shots.map((shot) => (
                      <ScreenshotTile
                        key={shot.id}
                        shot={shot}
                        icon={iconOf(shot)}
                        byDate={grouping === "date"}
                        onOpen={() => openViewer(shot)}
                        onDelete={() => askDelete(shot)}
                      />
                    ))}
                  </div>
                );
                return group.label !== undefined ? (
                  <CollapsibleSection key={group.key} title={group.label} group>
                    {grid}
                  </CollapsibleSection>
                ) : (
                  <div key={group.key} className="screenshot-group">
                    {grid}
                  </div>
                );
              })
            )}
          </div>
        </div>
      </div>
      <section
        className="screenshot-viewer screenshots-pane"
        aria-label="Screenshot viewer"
        data-visible={viewing ? "" : undefined}
        inert={!viewing}
        aria-hidden={viewing ? undefined : true}
        onKeyDown={onViewerKey}
      >
        <header className="screenshot-viewer-toolbar">
          <Tooltip content="Back to screenshots">
            <IconButton ref={backButton} aria-label="Back to screenshots" onClick={closeViewer}>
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
                {shown.instanceName}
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
              <IconButton aria-label="Delete screenshot" onClick={() => askDelete(shown)}>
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
              disabled={position === 0}
              onClick={() => moveTo(list[position - 1]!.id)}
            >
              <ActionIcon name="previous" />
            </IconButton>
            {list
              .slice(
                filmstripStart(position + 1, count) - 1,
                filmstripStart(position + 1, count) + 4,
              )
              .map((shot) => (
                <button
                  key={shot.id}
                  type="button"
                  className="screenshot-filmstrip-item"
                  aria-label={`Show ${shot.filename} from ${shot.instanceName}`}
                  aria-current={shot.id === shown?.id ? true : undefined}
                  onClick={() => moveTo(shot.id)}
                >
                  <ShotPicture key={`${shot.modified}:${shot.size}`} shot={shot} view="thumbnail" />
                </button>
              ))}
            <IconButton
              aria-label="Next screenshot"
              disabled={position === count - 1}
              onClick={() => moveTo(list[position + 1]!.id)}
            >
              <ActionIcon name="next" />
            </IconButton>
          </nav>
        ) : null}
      </section>
      <ConfirmDialog
        open={deleteOpen}
        title="Delete screenshot?"
        description={
          deleteError ||
          (deleting
            ? `Move “${deleting.filename}” from ${deleting.instanceName} to the trash?`
            : "")
        }
        cancelLabel="Cancel"
        confirmLabel="Delete"
        busy={deleteBusy}
        onCancel={() => setDeleteOpen(false)}
        onConfirm={() => void confirmDelete()}
        onClosed={() => {
          if (document.activeElement && document.activeElement !== document.body) return;
          if (viewing) backButton.current?.focus();
          else library.current?.querySelector<HTMLElement>(".inline-search button")?.focus();
        }}
      />
    </main>
  );
}

function ScreenshotTile({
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
          <span className="screenshot-instance-name">{shot.instanceName}</span>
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
function ShotPicture({ shot, view }: { shot: GalleryShot; view: "thumbnail" | "full" }) {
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
