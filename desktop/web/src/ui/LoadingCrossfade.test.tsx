import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { LoadingCrossfade } from "./display";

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
