import { act, fireEvent, render, screen } from "@testing-library/react";
import type { LogMessage } from "../../bridge/records";
import { parseLogMessages } from "../../lib/logs";
import { fakeScrollLayout } from "../../testing/layout";
import { LogList } from "./LogList";

const VIEWPORT_PX = 432;

const entries = (count: number) =>
  parseLogMessages(
    Array.from({ length: count }, (_, n): LogMessage => ({
      source: "game",
      text: `line ${n}`,
      timestamp: null,
    })),
    0,
  );

const list = (count: number) => (
  <LogList
    entries={entries(count)}
    grouped={false}
    active
    busy={false}
    emptyText="No output yet."
  />
);

describe("a log list that follows the newest line", () => {
  let restoreLayout: () => void;
  afterEach(() => restoreLayout());

  it("keeps following while a wrapped last line reaches past its estimated place", async () => {
    // In a narrow window the newest line wraps before it is measured: the scroll height then
    // reaches past the list's content box.
    restoreLayout = fakeScrollLayout({ height: VIEWPORT_PX, width: 400, overflow: 22 });
    const { rerender } = render(list(100));
    const viewport = screen.getByRole("region", { name: "Game log output" });
    for (const count of [120, 140]) {
      rerender(list(count));
      fireEvent.scroll(viewport);
      await act(() => Promise.resolve());
    }
    expect(screen.queryByRole("button", { name: "Latest" })).not.toBeInTheDocument();
    expect(screen.getByText("line 139")).toBeInTheDocument();
  });
});
