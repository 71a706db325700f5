import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { LaunchProgressBar, LoadingCrossfade } from "./display";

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
