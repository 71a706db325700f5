import { AuthFailure } from "../bridge/errors";

const BASE_DELAYS_MS = [2_000, 6_000, 15_000, 30_000] as const;
/** A server that asks for a longer wait than this is not retried. */
const LONGEST_WAIT_MS = 300_000;
const RETRIED_KINDS = new Set(["network", "service", "rate_limited"]);

/** How long to wait before attempt + 1 after a failure of `attempt` (from 0), or no retry. */
export function retryDelay(error: unknown, attempt: number): number | undefined {
  if (!(error instanceof AuthFailure) || !RETRIED_KINDS.has(error.kind)) return undefined;
  const base = BASE_DELAYS_MS[attempt];
  if (base === undefined) return undefined;
  const delay = Math.max(base, (error.retryAfterSeconds ?? 0) * 1000);
  return delay <= LONGEST_WAIT_MS ? delay : undefined;
}

/** Waits, ending early (never failing) when the signal fires. */
export function wait(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve();
    const done = () => {
      clearTimeout(timer);
      signal.removeEventListener("abort", done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    signal.addEventListener("abort", done);
  });
}
