// The screenshots of every instance in one gallery: search, sort and grouping, a full-size
// viewer with a filmstrip and arrow keys, and deletion to the system trash.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import "./screenshots.css";
import {
  afterDeletion,
  arrangeShots,
  type GalleryShot,
  type ShotGrouping,
  type ShotSort,
} from "../../lib/screenshots";
import { useLauncher } from "../../store/provider";
import { ConfirmDialog } from "../../ui/dialogs";
import { DesignAsset, InstanceArtwork } from "../../ui/icons";
import { ScreenshotLibrary } from "./ScreenshotLibrary";
import { ScreenshotViewer } from "./ScreenshotViewer";
import { useGallery } from "./useGallery";
import { useShotDeletion } from "./useShotDeletion";
import { TruncatedText } from "../../ui/text";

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
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || deletion.open) return;
    if (event.key === "Escape") {
      event.preventDefault();
      closeViewer();
    } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
      event.preventDefault();
      const next = list[position + (event.key === "ArrowLeft" ? -1 : 1)];
      if (position >= 0 && next) moveTo(next.id);
    }
  };

  const deletion = useShotDeletion((shot) => {
    if (shot.id === open) {
      const next = afterDeletion(list, shot.id);
      if (next) moveTo(next);
      else closeViewer();
    }
    removeShot(shot);
  });

  return (
    <main className="content-page screenshots-page">
      <ScreenshotLibrary
        paneRef={library}
        viewing={viewing}
        gallery={gallery}
        error={error}
        groups={groups}
        query={query}
        sort={sort}
        grouping={grouping}
        setQuery={setQuery}
        setSort={setSort}
        setGrouping={setGrouping}
        iconOf={iconOf}
        openViewer={openViewer}
        askDelete={deletion.ask}
      />
      <ScreenshotViewer
        viewing={viewing}
        loaded={gallery !== undefined}
        shown={shown}
        openShot={openShot}
        list={list}
        position={position}
        backButton={backButton}
        iconOf={iconOf}
        onClose={closeViewer}
        onMove={moveTo}
        onDelete={deletion.ask}
        onKeyDown={onViewerKey}
      />
      <ConfirmDialog
        open={deletion.open}
        title="Delete screenshot?"
        description={
          deletion.error ||
          (deletion.deleting ? (
            <>
              Move “{deletion.deleting.filename}” from{" "}
              <TruncatedText text={deletion.deleting.instanceName} wrap /> to the trash?
            </>
          ) : (
            ""
          ))
        }
        cancelLabel="Cancel"
        confirmLabel="Delete"
        busy={deletion.busy}
        onCancel={deletion.cancel}
        onConfirm={() => void deletion.confirm()}
        onClosed={() => {
          if (document.activeElement && document.activeElement !== document.body) return;
          if (viewing) backButton.current?.focus();
          else library.current?.querySelector<HTMLElement>(".inline-search button")?.focus();
        }}
      />
    </main>
  );
}
