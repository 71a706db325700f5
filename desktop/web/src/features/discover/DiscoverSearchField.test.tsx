import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DiscoverSearchField } from "./DiscoverSearchField";

describe("the Discover search field", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("searches 300 ms after the last edit, even while the page renders it again", () => {
    const searches: string[] = [];
    const field = () => (
      <DiscoverSearchField value="" kind="mod" onChange={(text) => searches.push(text)} />
    );
    const view = render(field());
    fireEvent.change(screen.getByRole("searchbox", { name: "Search mods" }), {
      target: { value: "sodium" },
    });
    for (let elapsed = 0; elapsed < 250; elapsed += 50) {
      act(() => vi.advanceTimersByTime(50));
      view.rerender(field());
    }
    act(() => vi.advanceTimersByTime(50));
    expect(searches).toEqual(["sodium"]);
  });
});
