// jsdom lays nothing out. These stand-ins give scrolling regions a size, a scroll height taken
// from their content's declared height and a scroll position that clamps as a browser's does,
// and a ResizeObserver that reports each observed element once.
import { vi } from "vitest";

/** `overflow` stands for content that reaches past the declared height, such as a line that
 * wraps before it is measured: it adds to every scroll height. */
export function fakeScrollLayout({
  height,
  width,
  overflow = 0,
}: {
  height: number;
  width: number;
  overflow?: number;
}) {
  const scrolled = new WeakMap<Element, number>();
  const contentHeight = (element: Element) => {
    const inner = element.firstElementChild as HTMLElement | null;
    return Math.max(height, (Number.parseFloat(inner?.style.height ?? "") || 0) + overflow);
  };
  const restore = [
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(() => height),
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => width),
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(() => 0),
    vi.spyOn(Element.prototype, "scrollHeight", "get").mockImplementation(function (this: Element) {
      return contentHeight(this);
    }),
    vi.spyOn(Element.prototype, "scrollTop", "get").mockImplementation(function (this: Element) {
      return scrolled.get(this) ?? 0;
    }),
    vi.spyOn(Element.prototype, "scrollTop", "set").mockImplementation(function (
      this: Element,
      value: number,
    ) {
      scrolled.set(this, Math.max(0, Math.min(value, contentHeight(this) - height)));
    }),
  ];
  class ReportingObserver {
    constructor(private readonly callback: ResizeObserverCallback) {}
    observe(element: Element) {
      queueMicrotask(() =>
        this.callback(
          [{ target: element } as ResizeObserverEntry],
          this as unknown as ResizeObserver,
        ),
      );
    }
    unobserve() {}
    disconnect() {}
  }
  vi.stubGlobal("ResizeObserver", ReportingObserver);
  return () => {
    restore.forEach((spy) => spy.mockRestore());
    vi.unstubAllGlobals();
  };
}
