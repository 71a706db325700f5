// jsdom draws nothing, so drag and drop has no shapes to work with. This stand-in lays the home
// view's groups out as a column of 300-pixel rows and their tiles as a row of 200-pixel cells,
// taken from the document order (which the drag machinery changes while sorting), and supplies
// the animation calls that the machinery makes.
import { vi } from "vitest";

export const GROUP_ROW_PX = 300;
export const TILE_CELL_PX = 200;

/** The translation that the drag machinery gives the element it drags. */
function dragShift(element: Element | null): { x: number; y: number } {
  const value = (element as HTMLElement | null)?.style.getPropertyValue("--dnd-translate") ?? "";
  const [x = 0, y = 0] = value.split(" ").map((part) => Number.parseFloat(part) || 0);
  return { x, y };
}

function rectOf(element: Element): DOMRect {
  const rect = placedRect(element);
  const shift = dragShift(element.closest("[data-dnd-dragging]"));
  return DOMRect.fromRect({
    x: rect.x + shift.x,
    y: rect.y + shift.y,
    width: rect.width,
    height: rect.height,
  });
}

function placedRect(element: Element): DOMRect {
  // The dragged element floats over the placeholder that holds its place in the document.
  const laidOut = (list: Element[]) =>
    list.filter((item) => !item.hasAttribute("data-dnd-dragging"));
  const placeOf = (item: Element, list: Element[]) => {
    const held = laidOut(list);
    if (!item.hasAttribute("data-dnd-dragging")) return held.indexOf(item);
    return held.findIndex((other) => other.hasAttribute("data-dnd-placeholder"));
  };
  const group = element.closest(".sortable-group");
  // Everything around the board is one large page.
  if (!group) return DOMRect.fromRect({ x: 0, y: 0, width: 1200, height: 4000 });
  const top =
    placeOf(group, Array.from(document.querySelectorAll(".sortable-group"))) * GROUP_ROW_PX;
  const tile = element.closest(".sortable-instance");
  if (tile) {
    const left = placeOf(tile, Array.from(tile.parentElement?.children ?? [])) * TILE_CELL_PX;
    return DOMRect.fromRect({ x: left, y: top + 60, width: TILE_CELL_PX - 20, height: 200 });
  }
  if (element.closest(".group-drag-handle"))
    return DOMRect.fromRect({ x: 900, y: top + 10, width: 24, height: 24 });
  return DOMRect.fromRect({ x: 0, y: top, width: 1000, height: GROUP_ROW_PX - 20 });
}

function elementAt(x: number, y: number): Element {
  const laid = Array.from(document.querySelectorAll(".sortable-instance, .sortable-group"));
  const hit = laid.reverse().find((element) => {
    if (element.hasAttribute("data-dnd-dragging")) return false;
    const rect = rectOf(element);
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
  });
  return hit ?? document.body;
}

export function fakeBoardLayout() {
  const finished = () => ({
    finished: Promise.resolve(),
    cancel() {},
    finish() {},
    addEventListener() {},
    removeEventListener() {},
    onfinish: null,
  });
  const spies = [
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (
      this: Element,
    ) {
      return rectOf(this);
    }),
  ];
  Object.assign(Element.prototype, { animate: finished, getAnimations: () => [] });
  Object.assign(document, {
    getAnimations: () => [],
    elementFromPoint: elementAt,
    elementsFromPoint: (x: number, y: number) => [elementAt(x, y)],
  });
  Object.assign(HTMLElement.prototype, { showPopover() {}, hidePopover() {} });
  Object.assign(Element.prototype, {
    setPointerCapture() {},
    releasePointerCapture() {},
    hasPointerCapture: () => false,
  });
  vi.stubGlobal("scrollTo", () => undefined);
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: false,
    media: query,
    addEventListener() {},
    removeEventListener() {},
    addListener() {},
    removeListener() {},
  }));
  vi.stubGlobal(
    "IntersectionObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
      takeRecords() {
        return [];
      }
    },
  );
  if (typeof ResizeObserver === "undefined")
    vi.stubGlobal(
      "ResizeObserver",
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
  return () => {
    spies.forEach((spy) => spy.mockRestore());
    vi.unstubAllGlobals();
  };
}
