// A page change held back by a guard on unsaved edits, answered by a dialog. The answer takes
// effect only once that dialog has closed, so the page never changes under a fading dialog.
import { useState } from "react";

/** What a navigation blocker with a resolver offers while it holds a page change. */
export interface HeldBlocker {
  status: "blocked" | "idle";
  proceed?: (() => void) | undefined;
  reset?: (() => void) | undefined;
}

export interface HeldNavigation {
  /** Lets the page change the blocker holds go ahead once the dialog has closed. */
  proceed: (blocker: HeldBlocker) => void;
  /** Cancels the page change the blocker holds once the dialog has closed. */
  cancel: (blocker: HeldBlocker) => void;
  /** Call when the dialog has closed: gives the answer its effect. True when a page change
   * went ahead. */
  closed: () => boolean;
}

export function useHeldNavigation(): HeldNavigation {
  const [held] = useState<HeldNavigation>(() => {
    let answer: { run: () => void; proceeds: boolean } | undefined;
    const hold = (run: (() => void) | undefined, proceeds: boolean) => {
      if (run) answer = { run, proceeds };
    };
    return {
      proceed: (blocker) => {
        if (blocker.status === "blocked") hold(blocker.proceed, true);
      },
      cancel: (blocker) => {
        if (blocker.status === "blocked") hold(blocker.reset, false);
      },
      closed: () => {
        const taken = answer;
        answer = undefined;
        taken?.run();
        return taken?.proceeds ?? false;
      },
    };
  });
  return held;
}
