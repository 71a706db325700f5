import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { keyedLimit, listCounts, storedLimit } from "../../lib/quickPlay";
import { localStore, writeQuietly } from "../../store/storage";
import { DesignAsset } from "../../ui/icons";

export const QUICK_PLAY_LIMIT_KEY = "orvane-quick-play-entries";

/** The Quick Play grid with a handle that shows more or fewer rows. */
export function QuickPlayList({
  cards,
  total,
  columns,
  filtering,
  empty,
  storageKey = QUICK_PLAY_LIMIT_KEY,
}: {
  cards: ReactNode[];
  total: number;
  columns: number;
  filtering: boolean;
  empty: ReactNode;
  storageKey?: string;
}) {
  const [limit, setLimit] = useState(() => storedLimit(localStore.read(storageKey)));
  const [drag, setDrag] = useState<
    | { pointer: number; startY: number; startLimit: number; startShown: number; row: number }
    | undefined
  >();
  const grid = useRef<HTMLDivElement>(null);
  const released = useRef(false);
  const id = useId();
  const counts = listCounts(limit, columns, total, filtering);
  const store = (next: number) => {
    setLimit(next);
    writeQuietly(localStore, storageKey, String(next));
  };
  const cancel = () => {
    if (!drag) return;
    setLimit(drag.startLimit);
    setDrag(undefined);
  };
  useEffect(() => {
    if (!drag) return;
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && cancel();
    window.addEventListener("keydown", onKey);
    window.addEventListener("blur", cancel);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("blur", cancel);
    };
  });
  useEffect(() => cancel(), [columns, counts.maximum, filtering]); // eslint-disable-line react-hooks/exhaustive-deps
  const label = (n: number) => (n === 1 ? `${n} entry` : `${n} entries`);
  return (
    <div className="quick-play-resize-region" data-resizing={drag ? "" : undefined}>
      <div className="quick-play-results">
        {cards.length > 0 ? (
          <div
            id={id}
            ref={grid}
            className="quick-play-grid"
            style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
          >
            {cards.slice(0, counts.shown)}
          </div>
        ) : (
          <div className="quick-play-no-matches">{empty}</div>
        )}
      </div>
      <div
        className="quick-play-handle"
        role="separator"
        aria-orientation="horizontal"
        aria-label="Quick Play entries"
        aria-controls={id}
        aria-valuemin={counts.minimum}
        aria-valuemax={counts.maximum}
        aria-valuenow={counts.shown}
        aria-valuetext={label(counts.shown)}
        aria-disabled={!counts.resizable || undefined}
        tabIndex={counts.resizable ? 0 : -1}
        style={{ visibility: filtering ? "hidden" : undefined }}
        onKeyDown={(event) => {
          if (event.key === "Escape") return cancel();
          if (!counts.resizable) return;
          const next = keyedLimit(event.key, counts, columns);
          if (next === undefined) return;
          event.preventDefault();
          if (next !== limit) store(next);
        }}
        onPointerDown={(event) => {
          const first = grid.current?.firstElementChild as HTMLElement | null;
          if (event.button !== 0 || !counts.resizable || drag || !first || !grid.current) return;
          released.current = false;
          event.currentTarget.setPointerCapture(event.pointerId);
          const gap = Number.parseFloat(getComputedStyle(grid.current).rowGap) || 0;
          setDrag({
            pointer: event.pointerId,
            startY: event.clientY,
            startLimit: limit,
            startShown: counts.shown,
            row: first.offsetHeight + gap,
          });
        }}
        onPointerMove={(event) => {
          if (!drag || event.pointerId !== drag.pointer || drag.row <= 0) return;
          const rows = Math.round((event.clientY - drag.startY) / drag.row);
          setLimit(
            Math.max(counts.minimum, Math.min(counts.maximum, drag.startShown + rows * columns)),
          );
        }}
        onPointerUp={(event) => {
          if (!drag || event.pointerId !== drag.pointer) return;
          if (limit !== drag.startLimit) writeQuietly(localStore, storageKey, String(limit));
          released.current = true;
          setDrag(undefined);
          event.currentTarget.releasePointerCapture(event.pointerId);
        }}
        onPointerCancel={cancel}
        onLostPointerCapture={() => !released.current && cancel()}
      >
        <DesignAsset name="imgDragHandle.svg" />
      </div>
    </div>
  );
}
