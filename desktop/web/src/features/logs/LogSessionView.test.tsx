import { fireEvent, render } from "@testing-library/react";
import { LogSessionView } from "./LogSessionView";

const view = (viewKey: string, ready = true) => (
  <LogSessionView
    viewKey={viewKey}
    ready={ready}
    active
    entries={[]}
    grouped
    busy={false}
    emptyText={`empty ${viewKey}`}
  />
);
const layers = (container: HTMLElement) =>
  Array.from(container.querySelectorAll(".log-session-layer"), (layer) => ({
    text: layer.textContent,
    leaving: layer.hasAttribute("data-leaving"),
    inert: layer.hasAttribute("inert"),
  }));

describe("switching log sessions", () => {
  afterEach(() => document.documentElement.removeAttribute("data-keyboard-navigation"));

  it("keeps the previous view until the new one is ready, then fades it out under the new", () => {
    const { container, rerender } = render(view("a:live:1"));
    rerender(view("a:latest.log", false));
    expect(layers(container)).toEqual([{ text: "empty a:live:1", leaving: false, inert: false }]);
    rerender(view("a:latest.log"));
    expect(layers(container)).toEqual([
      { text: "empty a:live:1", leaving: true, inert: true },
      { text: "empty a:latest.log", leaving: false, inert: false },
    ]);
    fireEvent.animationEnd(container.querySelector(".log-session-layer[data-entering]")!);
    expect(layers(container)).toEqual([
      { text: "empty a:latest.log", leaving: false, inert: false },
    ]);
  });

  it("switches at once while the keyboard is in use", () => {
    document.documentElement.setAttribute("data-keyboard-navigation", "true");
    const { container, rerender } = render(view("a:live:1"));
    rerender(view("a:live:2"));
    expect(layers(container)).toEqual([{ text: "empty a:live:2", leaving: false, inert: false }]);
  });
});
