import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { LogMessage } from "../../bridge/records";
import { fakeScrollLayout } from "../../testing/layout";
import { LogPanel } from "./LogPanel";
import { fakeNativeSide } from "../../testing/nativeSide";

const TOTAL = 50_000;
const PAGE = 5_000;
const VIEWPORT_PX = 432;

/** A native side whose game has written `written` lines so far, served a page at a time. */
function streamingGame() {
  const game = { written: 0, asked: 0 };
  const line = (n: number): LogMessage => ({
    source: "game",
    text: `[12:00:00] [Render thread/INFO]: line ${n}`,
    timestamp: null,
  });
  fakeNativeSide(async (name, args) => {
    if (name === "log_files") return [];
    if (name !== "live_log_page") throw new Error(`unexpected ${name}`);
    game.asked += 1;
    const offset = args.offset as number;
    const end = Math.min(game.written, offset + PAGE);
    return {
      session: 1,
      next: end,
      total: game.written,
      messages: Array.from({ length: end - offset }, (_, i) => line(offset + i)),
    };
  });
  return game;
}

const renderedIds = () =>
  Array.from(document.querySelectorAll(".log-entry"), (entry) =>
    Number(entry.getAttribute("data-log-id")),
  );

describe("the live log of a long game session", () => {
  let restoreLayout: () => void;
  beforeEach(() => {
    vi.useFakeTimers();
    restoreLayout = fakeScrollLayout({ height: VIEWPORT_PX, width: 800 });
  });
  afterEach(() => {
    vi.useRealTimers();
    restoreLayout();
    delete window.__ORVANE__;
  });

  it("keeps only the lines in view in the document, follows the newest and stops when scrolled up", async () => {
    const game = streamingGame();
    render(<LogPanel instanceId="a" active native phase="running" session={1} />);
    // The game writes its lines while the panel reads them, page after page.
    for (let written = PAGE; written <= TOTAL; written += PAGE) {
      game.written = written;
      await act(() => vi.advanceTimersByTimeAsync(300));
    }
    const viewport = screen.getByRole("region", { name: "Game log output" });
    expect(game.asked).toBeGreaterThanOrEqual(TOTAL / PAGE);
    // 20 lines fit the viewport; 8 more on the far side of it are kept ready.
    const ids = renderedIds();
    expect(ids.length).toBeLessThanOrEqual(20 + 2 * 8 + 2);
    expect(ids).toContain(TOTAL - 1);
    expect(within(viewport).getByText(new RegExp(`: line ${TOTAL - 1}$`))).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Latest" })).not.toBeInTheDocument();

    // One notch up: the list stops following and new lines no longer pull it down.
    fireEvent.wheel(viewport, { deltaY: -100 });
    viewport.scrollTop -= 100;
    fireEvent.scroll(viewport);
    const held = { ids: renderedIds(), top: viewport.scrollTop };
    game.written = TOTAL + 500;
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(screen.getByRole("button", { name: "Latest" })).toBeInTheDocument();
    expect(viewport.scrollTop).toBe(held.top);
    expect(renderedIds()).toEqual(expect.arrayContaining(held.ids));
    expect(renderedIds()[0]).toBe(held.ids[0]);
    expect(renderedIds()).not.toContain(TOTAL + 499);

    // "Latest" follows again, to the line written last.
    fireEvent.click(screen.getByRole("button", { name: "Latest" }));
    fireEvent.scroll(viewport);
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(renderedIds()).toContain(TOTAL + 499);
    expect(screen.queryByRole("button", { name: "Latest" })).not.toBeInTheDocument();
    expect(document.querySelectorAll(".log-entry").length).toBeLessThanOrEqual(38);
  });
});

describe("sharing a log", () => {
  afterEach(() => {
    delete window.__ORVANE__;
  });

  /** A native side with one line of live output whose `share_log` answers when the test says. */
  function sharingGame() {
    const shares: { args: Record<string, unknown>; answer: (link: string) => void }[] = [];
    fakeNativeSide(async (name, args) => {
      if (name === "log_files") return [];
      if (name === "live_log_page")
        return {
          session: args.session,
          next: 1,
          total: 1,
          messages: [{ source: "game", text: "[12:00:00] [main/INFO]: ready", timestamp: null }],
        };
      if (name === "share_log")
        return new Promise((resolve) => shares.push({ args, answer: resolve }));
      throw new Error(`unexpected ${name}`);
    });
    return shares;
  }

  it("keeps the shared link's dialog when the clipboard refuses, and asks to copy by hand", async () => {
    const shares = sharingGame();
    const writeText = vi.fn(() => Promise.reject(new Error("denied")));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<LogPanel instanceId="a" active native phase="running" session={3} />);
    await screen.findByText(/main\/INFO\]: ready/);
    fireEvent.click(screen.getByRole("button", { name: "Share log" }));
    await act(async () => shares[0]!.answer("https://paste.example/abc"));
    expect(shares[0]!.args).toEqual({ id: "a", source: { live: { session: 3 } } });

    fireEvent.click(await screen.findByRole("button", { name: "Copy link" }));
    expect(await screen.findByText("Select the link and copy it manually.")).toBeInTheDocument();
    expect(screen.getByRole("dialog", { name: "Log shared" })).toBeInTheDocument();
    expect(screen.getByLabelText("Share link")).toHaveValue("https://paste.example/abc");
  });

  it("drops an upload of the previous session once a new session has begun", async () => {
    const shares = sharingGame();
    const { rerender } = render(
      <LogPanel instanceId="a" active native phase="running" session={3} />,
    );
    await screen.findByText(/main\/INFO\]: ready/);
    fireEvent.click(screen.getByRole("button", { name: "Share log" }));
    expect(await screen.findByRole("button", { name: "Sharing…" })).toBeDisabled();

    rerender(<LogPanel instanceId="a" active native phase="running" session={4} />);
    await act(async () => shares[0]!.answer("https://paste.example/old"));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(await screen.findByRole("button", { name: "Share log" })).toBeEnabled();
  });
});

describe("retrying after a failure", () => {
  afterEach(() => {
    delete window.__ORVANE__;
  });

  it("starts the live pager only where it runs: a visible panel on the live log", async () => {
    const asked: string[] = [];
    fakeNativeSide(async (name) => {
      asked.push(name);
      if (name === "log_files") throw new Error("The logs folder cannot be read");
      if (name === "live_log_page") return { session: 1, next: 0, total: 0, messages: [] };
      throw new Error(`unexpected ${name}`);
    });
    const view = render(
      <LogPanel instanceId="a" active={false} native phase="running" session={1} />,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Retry" }));
    await screen.findByRole("button", { name: "Retry" });
    expect(asked.filter((name) => name === "log_files")).toHaveLength(2);
    expect(asked).not.toContain("live_log_page");

    view.rerender(<LogPanel instanceId="a" active native phase="running" session={1} />);
    expect(asked.filter((name) => name === "live_log_page")).toHaveLength(1);
  });
});
