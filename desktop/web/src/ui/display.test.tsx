import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CrossfadeText, LaunchProgressBar, LoadingCrossfade } from "./display";

afterEach(cleanup);

const layers = () => ({
  placeholder: document.querySelector(".loading-crossfade-placeholder")!,
  content: document.querySelector(".loading-crossfade-content")!,
});

describe("loading cross-fade", () => {
  it("keeps the last content under the placeholder while loading again", () => {
    const view = (loading: boolean, text: string) => (
      <LoadingCrossfade loading={loading} placeholder={<span>Waiting</span>}>
        <p>{text}</p>
      </LoadingCrossfade>
    );
    const { rerender } = render(view(true, "first"));
    // Nothing was shown yet: only the placeholder.
    expect(layers().content).toBeEmptyDOMElement();
    expect(layers().placeholder).toHaveAttribute("data-visible", "true");

    rerender(view(false, "first"));
    expect(screen.getByText("first")).toBeVisible();
    expect(layers().content).toHaveAttribute("data-visible", "true");
    expect(layers().placeholder).toHaveAttribute("data-visible", "false");

    // A new load fades the placeholder in over what was shown; its answer arrives at the end.
    rerender(view(true, "second"));
    expect(layers().content).toHaveTextContent("first");
    expect(layers().content).toHaveAttribute("aria-hidden", "true");
    expect(layers().content.closest(".loading-crossfade")).toHaveAttribute("aria-busy", "true");
    rerender(view(false, "second"));
    expect(layers().content).toHaveTextContent("second");
    expect(layers().content).not.toHaveAttribute("aria-hidden");
  });
});

describe("content cross-fade", () => {
  const layer = (visible: "true" | "false") =>
    document.querySelector(`.content-crossfade > [data-visible="${visible}"]`)!;

  afterEach(() => {
    vi.useRealTimers();
    delete document.documentElement.dataset.keyboardNavigation;
  });

  it("overlaps both words while fading and keeps only the shown one once the fade ends", () => {
    const { rerender } = render(<CrossfadeText value="Installing" />);
    expect(layer("false")).toBeEmptyDOMElement();

    rerender(<CrossfadeText value="Paused" />);
    expect(layer("true")).toHaveTextContent("Paused");
    expect(layer("false")).toHaveTextContent("Installing");

    // Only the outgoing layer's own opacity fade ends it, not a fade inside it or of the blur.
    fireEvent.transitionEnd(layer("false"), { propertyName: "filter" });
    fireEvent.transitionEnd(layer("true"), { propertyName: "opacity" });
    expect(layer("false")).toHaveTextContent("Installing");
    fireEvent.transitionEnd(layer("false"), { propertyName: "opacity" });
    expect(layer("false")).toBeEmptyDOMElement();
    expect(layer("true")).toHaveTextContent("Paused");
    expect(document.querySelector(".sr-only")).toHaveTextContent("Paused");

    // The next change fades out from the shown word again.
    rerender(<CrossfadeText value="Installing" />);
    expect(layer("true")).toHaveTextContent("Installing");
    expect(layer("false")).toHaveTextContent("Paused");
  });

  it("lets the outgoing word go after the fade's length when no fade end is reported", () => {
    vi.useFakeTimers();
    const { rerender } = render(<CrossfadeText value="Failed" />);
    rerender(<CrossfadeText value="Paused" />);
    act(() => vi.advanceTimersByTime(200));
    // A change mid-fade starts a new fade: the word now leaving stays for its whole length.
    rerender(<CrossfadeText value="Pausing…" />);
    act(() => vi.advanceTimersByTime(200));
    expect(layer("false")).toHaveTextContent("Paused");
    act(() => vi.advanceTimersByTime(200));
    expect(layer("false")).toBeEmptyDOMElement();
    expect(layer("true")).toHaveTextContent("Pausing…");
  });

  it("switches at once when transitions are off in keyboard mode", () => {
    document.documentElement.dataset.keyboardNavigation = "true";
    const { rerender } = render(<CrossfadeText value="3" />);
    rerender(<CrossfadeText value="12" />);
    expect(layer("false")).toBeEmptyDOMElement();
    expect(layer("true")).toHaveTextContent("12");
  });
});

describe("launch progress bar", () => {
  it("fills to the known total and stays indeterminate without one", () => {
    const { rerender } = render(<LaunchProgressBar progress={null} />);
    const bar = screen.getByRole("progressbar", { name: "Preparing Minecraft" });
    expect(bar).not.toHaveAttribute("value");
    expect(document.querySelector(".download-progress .hint")).toBeNull();

    rerender(
      <LaunchProgressBar
        progress={{ label: "Libraries", completed: 900, total: 600, unit: "files" }}
      />,
    );
    const filled = screen.getByRole("progressbar", { name: "Libraries" });
    expect(filled).toHaveAttribute("max", "600");
    expect(filled).toHaveAttribute("value", "600");

    rerender(
      <LaunchProgressBar progress={{ label: "Java", completed: 5, total: null, unit: "bytes" }} />,
    );
    expect(screen.getByRole("progressbar", { name: "Java" })).not.toHaveAttribute("value");
    expect(screen.getByText("Java · 0.0 MiB")).toBeInTheDocument();
  });
});
