import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { normaliseImageAddress } from "../../lib/description";
import { DescriptionView } from "./DescriptionView";

const PICTURE = "https://cdn.modrinth.com/data/abc/images/banner.png";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("description view", () => {
  it("retries through the proxy an image that failed before the view listened, then gives up", () => {
    vi.useFakeTimers();
    // Complete at mount without a width: the browser has already given up on it.
    vi.spyOn(HTMLImageElement.prototype, "complete", "get").mockReturnValue(true);
    vi.spyOn(HTMLImageElement.prototype, "naturalWidth", "get").mockReturnValue(0);
    const view = render(
      <DescriptionView body={`![](${PICTURE})`} provider="modrinth" onError={() => undefined} />,
    );
    const image = view.container.querySelector("img")!;
    expect(image).toHaveAttribute("data-visible", "false");

    act(() => vi.advanceTimersByTime(750));
    expect(image.getAttribute("src")).toBe(normaliseImageAddress(PICTURE, true));
    expect(image).toHaveAttribute("data-original-src", PICTURE);

    fireEvent.error(image);
    expect(image).toHaveAttribute("alt", "Image unavailable");
    expect(image).toHaveAttribute("data-visible", "true");
  });
});
