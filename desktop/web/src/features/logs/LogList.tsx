import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { LogEntry } from "../../lib/logs";
import {
  bottomPosition,
  entryAt,
  FOLLOW_SLACK_PX,
  layoutEntries,
  LIST_PADDING_PX,
  visibleRange,
} from "../../lib/logWindow";
import { ActionIcon } from "../../ui/icons";

/** A virtualised log: only the entries in view, and 8 on either side, are in the document. */
export function LogList({
  entries,
  grouped,
  active,
  busy,
  emptyText,
}: {
  entries: readonly LogEntry[];
  grouped: boolean;
  active: boolean;
  busy: boolean;
  emptyText: string;
}) {
  const viewport = useRef<HTMLDivElement>(null);
  const measured = useRef(new Map<string, number>());
  const [version, setVersion] = useState(0);
  const [following, setFollowing] = useState(true);
  const [scrollTop, setScrollTop] = useState(0);
  const [size, setSize] = useState({ width: 0, height: 0 });
  const anchor = useRef<{ index: number; distance: number }>({ index: 0, distance: 0 });
  const followingRef = useRef(true);
  const frame = useRef(0);

  const layout = useMemo(
    () =>
      layoutEntries(
        entries.map((entry) => ({
          id: entry.id,
          lineCount: entry.lines.length,
          source: entry.source,
        })),
        measured.current,
        grouped,
      ),
    // `version` marks new measurements.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [entries, grouped, version],
  );
  const position = following ? bottomPosition(layout.total, size.height) : scrollTop;
  const range = visibleRange(layout, position, size.height);

  useLayoutEffect(() => {
    const element = viewport.current;
    if (!element || !active) return;
    if (followingRef.current)
      element.scrollTop = bottomPosition(layout.total, element.clientHeight);
    else {
      const offset = layout.offsets[anchor.current.index];
      if (offset !== undefined)
        element.scrollTop = offset + anchor.current.distance + LIST_PADDING_PX;
    }
  }, [layout, active]);

  useEffect(() => {
    const element = viewport.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      setSize((held) => {
        if (held.width !== element.clientWidth) measured.current.clear();
        return { width: element.clientWidth, height: element.clientHeight };
      });
      setVersion((n) => n + 1);
    });
    observer.observe(element);
    setSize({ width: element.clientWidth, height: element.clientHeight });
    return () => observer.disconnect();
  }, []);

  const measure = useCallback((key: string, element: HTMLElement | null) => {
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      const height = element.offsetHeight;
      const held = measured.current.get(key);
      if (height > 0 && (held === undefined || Math.abs(held - height) > 0.25)) {
        measured.current.set(key, height);
        cancelAnimationFrame(frame.current);
        frame.current = requestAnimationFrame(() => setVersion((n) => n + 1));
      }
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const onScroll = () => {
    const element = viewport.current;
    if (!element) return;
    // Measured against the list's own content box: an entry that has grown since it was last
    // measured (a line that wraps) may reach past it until the next layout.
    const atBottom =
      bottomPosition(layout.total, element.clientHeight) - element.scrollTop <= FOLLOW_SLACK_PX;
    followingRef.current = atBottom;
    setFollowing(atBottom);
    setScrollTop(element.scrollTop);
    const index = entryAt(layout.offsets, element.scrollTop - LIST_PADDING_PX);
    anchor.current = {
      index,
      distance: element.scrollTop - LIST_PADDING_PX - (layout.offsets[index] ?? 0),
    };
  };

  const toLatest = () => {
    const element = viewport.current;
    if (!element) return;
    element.focus();
    followingRef.current = true;
    setFollowing(true);
    element.scrollTop = element.scrollHeight;
  };

  const rendered = range ? entries.slice(range[0], range[1] + 1) : [];
  return (
    <div className="log-list">
      <div
        ref={viewport}
        className="log-viewport"
        role="region"
        aria-label="Game log output"
        aria-busy={busy}
        tabIndex={0}
        onScroll={onScroll}
        onWheel={(event) => {
          const element = viewport.current;
          if (event.deltaY < 0 && element && element.scrollHeight > element.clientHeight) {
            followingRef.current = false;
            setFollowing(false);
          }
        }}
      >
        {entries.length === 0 ? (
          <p className="log-empty" role="status">
            {emptyText}
          </p>
        ) : (
          <div className="log-content" style={{ height: layout.total + 2 * LIST_PADDING_PX }}>
            {rendered.map((entry, offset) => {
              const index = range![0] + offset;
              const key = layout.keys[index]!;
              const startsGroup = layout.groupStarts[index]!;
              return (
                <div
                  key={key}
                  ref={(element) => measure(key, element)}
                  className="log-entry"
                  data-log-id={entry.id}
                  data-measure-key={key}
                  data-source={entry.source}
                  data-group-start={startsGroup ? "" : undefined}
                  style={{ top: layout.offsets[index]! + LIST_PADDING_PX }}
                >
                  {startsGroup ? (
                    <span className="log-source">
                      {entry.source === "launcher" ? "Project Orvane" : "Minecraft"}
                    </span>
                  ) : null}
                  {entry.lines.map((line, lineIndex) => (
                    <div key={lineIndex} className="log-line" data-level={line.level}>
                      {line.time ? <span className="log-time">[{line.time}] </span> : null}
                      {line.text === "" ? "\u00a0" : line.text}
                    </div>
                  ))}
                </div>
              );
            })}
          </div>
        )}
      </div>
      {!following ? (
        <button type="button" className="log-latest" onClick={toLatest}>
          <ActionIcon name="download" />
          Latest
        </button>
      ) : null}
    </div>
  );
}
