import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { onContentChanged } from "../../lib/contentEvents";

/** The content count of an instance, re-read after every content change. */
export function useContentCount(
  id: string,
  directory: string,
  native: boolean,
): number | undefined {
  const pair = `${id}:${directory}`;
  const [held, setHeld] = useState<{ pair: string; count: number }>();
  const request = useRef(0);
  useEffect(() => {
    if (!native) return;
    const read = () => {
      const number = ++request.current;
      commands.contentCount(id).then(
        (count) => number === request.current && setHeld({ pair, count }),
        () => undefined,
      );
    };
    read();
    const stopListening = onContentChanged((changedId) => changedId === id && read());
    return () => {
      request.current += 1;
      stopListening();
    };
  }, [id, pair, native]);
  return held?.pair === pair ? held.count : undefined;
}
