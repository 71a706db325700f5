// The gallery's grid: search, sort and grouping over every screenshot, with placeholders while
// the first read runs.
import type { ReactNode, RefObject } from "react";
import type { GalleryShot, ShotGroup, ShotGrouping, ShotSort } from "../../lib/screenshots";
import { Button } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { CollapsibleSection, EmptyState, InlineSearch, LoadingCrossfade } from "../../ui/display";
import { DesignAsset } from "../../ui/icons";
import { ScreenshotTile } from "./ScreenshotTile";
import type { GalleryState } from "./useGallery";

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

export function ScreenshotLibrary({
  paneRef,
  viewing,
  gallery,
  error,
  groups,
  query,
  sort,
  grouping,
  setQuery,
  setSort,
  setGrouping,
  iconOf,
  openViewer,
  askDelete,
}: {
  paneRef: RefObject<HTMLDivElement | null>;
  /** Whether the viewer covers the gallery. */
  viewing: boolean;
  gallery: GalleryState | undefined;
  error: string;
  groups: ShotGroup[];
  query: string;
  sort: ShotSort;
  grouping: ShotGrouping;
  setQuery: (query: string) => void;
  setSort: (sort: ShotSort) => void;
  setGrouping: (grouping: ShotGrouping) => void;
  iconOf: (shot: GalleryShot) => ReactNode;
  openViewer: (shot: GalleryShot) => void;
  askDelete: (shot: GalleryShot) => void;
}) {
  const loaded = gallery !== undefined;
  const count = groups.reduce((total, group) => total + group.shots.length, 0);
  return (
    <div
      ref={paneRef}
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
        <LoadingCrossfade
          loading={!loaded}
          placeholder={
            <div className="screenshot-grid">
              {Array.from({ length: 8 }, (_, index) => (
                <span key={index} className="screenshot-tile screenshot-placeholder" />
              ))}
            </div>
          }
        >
          {!loaded ? null : count === 0 ? (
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
        </LoadingCrossfade>
      </div>
    </div>
  );
}
