// Reads the live log of a game session page by page: back to back while behind, then every
// 250 ms. Answers for another session are asked again; a failure stops until a retry.
import { errorText } from "../../bridge/errors";
import type { LivePage } from "../../bridge/records";
import { lastLevel, parseLogMessages, type LogEntry } from "../../lib/logs";

export const LIVE_POLL_MS = 250;

export interface PagerState {
  entries: LogEntry[];
  error: string;
  ready: boolean;
}

export class LiveLogPager {
  private state: PagerState = { entries: [], error: "", ready: false };
  private timer: ReturnType<typeof setTimeout> | undefined;
  private stopped = true;
  private run = 0;

  constructor(
    private readonly fetchPage: (offset: number) => Promise<LivePage>,
    private readonly session: number,
    private readonly onChange: (state: PagerState) => void,
  ) {}

  start(): void {
    if (!this.stopped) return;
    this.stopped = false;
    void this.next(++this.run);
  }

  stop(): void {
    this.stopped = true;
    this.run += 1;
    clearTimeout(this.timer);
  }

  retry(): void {
    this.stop();
    this.start();
  }

  get current(): PagerState {
    return this.state;
  }

  private schedule(run: number, delay: number): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.next(run), delay);
  }

  private async next(run: number): Promise<void> {
    const offset = this.state.entries.length;
    try {
      const page = await this.fetchPage(offset);
      if (run !== this.run) return;
      if (page.session !== this.session) return this.schedule(run, LIVE_POLL_MS);
      const added = parseLogMessages(page.messages, offset, lastLevel(this.state.entries));
      if (added.length > 0 || !this.state.ready || this.state.error) {
        this.state = {
          entries: added.length > 0 ? [...this.state.entries, ...added] : this.state.entries,
          error: "",
          ready: true,
        };
        this.onChange(this.state);
      }
      this.schedule(run, page.next < page.total ? 0 : LIVE_POLL_MS);
    } catch (error) {
      if (run !== this.run) return;
      this.state = { ...this.state, error: errorText(error), ready: true };
      this.onChange(this.state);
    }
  }
}
