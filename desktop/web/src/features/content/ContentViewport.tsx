// The scrolling table of installed content. Only the rows near the viewport are rendered, plus
// the focused row wherever it is, so keyboard focus survives scrolling through thousands of files.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { ROW_HEIGHT, rowWindow } from "../../lib/contentRows";

const FALLBACK_HEIGHT = 560;

/**
 * Follows the viewport's scroll position and size and the focused row. Scrolls back to the top
 * whenever `resetKey` changes.
 */
export function useRowWindow(count: number, active: boolean, resetKey: string) {
  const viewport = useRef<HTMLDivElement>(null);
  const [scroll, setScroll] = useState({ top: 0, height: FALLBACK_HEIGHT });
  const [focused, setFocused] = useState<number>();
  useLayoutEffect(() => {
    viewport.current?.scrollTo?.({ top: 0 });
    setScroll((held) => ({ ...held, top: 0 }));
  }, [resetKey]);
  useEffect(() => {
    const element = viewport.current;
    if (!element || !active) return;
    const measure = () =>
      setScroll({ top: element.scrollTop, height: element.clientHeight || FALLBACK_HEIGHT });
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : undefined;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, [active]);
  return {
    viewport,
    range: rowWindow(count, scroll.top, scroll.height, focused),
    setScroll,
    setFocused,
  };
}

export function ContentViewport<Row>({
  view,
  rows,
  hidden,
  label,
  heading,
  renderRow,
}: {
  view: ReturnType<typeof useRowWindow>;
  rows: Row[];
  hidden: boolean;
  label: string;
  heading: string;
  renderRow: (row: Row, index: number) => ReactNode;
}) {
  const { range } = view;
  return (
    <div
      ref={view.viewport}
      className="mods-viewport"
      hidden={hidden}
      onScroll={(event) =>
        view.setScroll({
          top: event.currentTarget.scrollTop,
          height: event.currentTarget.clientHeight || FALLBACK_HEIGHT,
        })
      }
      onFocus={(event) => {
        const index = (event.target as HTMLElement)
          .closest<HTMLElement>("[data-row-index]")
          ?.getAttribute("data-row-index");
        if (index != null) view.setFocused(Number(index));
      }}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null))
          view.setFocused(undefined);
      }}
    >
      <div
        role="table"
        className="mods-table"
        aria-label={label}
        aria-rowcount={rows.length + 1}
        style={{ height: rows.length * ROW_HEIGHT }}
      >
        <div role="rowgroup" className="sr-only">
          <div role="row" aria-rowindex={1}>
            <span role="columnheader">{heading}</span>
            <span role="columnheader">Size</span>
            <span role="columnheader">Actions</span>
          </div>
        </div>
        <div role="rowgroup">
          {range.focused !== undefined && range.focused < range.start ? (
            <>
              <Spacer rows={range.focused} />
              {renderRow(rows[range.focused]!, range.focused)}
              <Spacer rows={range.start - range.focused - 1} />
            </>
          ) : (
            <Spacer rows={range.start} />
          )}
          {rows
            .slice(range.start, range.end)
            .map((row, offset) => renderRow(row, range.start + offset))}
          {range.focused !== undefined && range.focused >= range.end ? (
            <>
              <Spacer rows={range.focused - range.end} />
              {renderRow(rows[range.focused]!, range.focused)}
              <Spacer rows={rows.length - range.focused - 1} />
            </>
          ) : (
            <Spacer rows={rows.length - range.end} />
          )}
        </div>
      </div>
    </div>
  );
}

function Spacer({ rows }: { rows: number }) {
  if (rows <= 0) return null;
  return <div role="presentation" className="mods-spacer" style={{ height: rows * ROW_HEIGHT }} />;
}
