import { useEffect, useMemo, useState } from "react";
import { nextQueue, PREVIEW_MS, type Notice, type PreviewQueue } from "../../lib/notices";

/** The preview queue of the notification button, moving on every 5.5 s. */
export function useNoticePreview(
  notices: readonly Notice[],
  suppressed: boolean,
): Notice | undefined {
  const keys = useMemo(() => notices.map((notice) => notice.key), [notices]);
  const [queue, setQueue] = useState<PreviewQueue>(() => ({ seen: keys, waiting: [] }));
  const [heldKeys, setHeldKeys] = useState<{ keys: readonly string[]; suppressed: boolean }>({
    keys,
    suppressed,
  });
  if (heldKeys.keys.join("\n") !== keys.join("\n") || heldKeys.suppressed !== suppressed) {
    setHeldKeys({ keys, suppressed });
    setQueue((held) => nextQueue(held, keys, suppressed));
  }
  const first = queue.waiting[0];
  // The preview's 5.5 s run from when it became first; notices queued behind it leave them be.
  useEffect(() => {
    if (first === undefined) return;
    const timer = setTimeout(
      () => setQueue((held) => ({ ...held, waiting: held.waiting.slice(1) })),
      PREVIEW_MS,
    );
    return () => clearTimeout(timer);
  }, [first]);
  return notices.find((notice) => notice.key === first);
}
