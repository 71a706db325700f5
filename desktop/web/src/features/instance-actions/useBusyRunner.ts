import { useCallback, useRef, useState } from "react";
import { errorText } from "../../bridge/errors";

/** A busy flag and an error text for one action at a time: an action asked for while another
 * runs is refused (false), even before the busy flag has reached the controls. */
export function useBusyRunner() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const running = useRef(false);
  const run = useCallback(async (action: () => Promise<void>) => {
    if (running.current) return false;
    running.current = true;
    setBusy(true);
    setError("");
    try {
      await action();
      return true;
    } catch (failure) {
      setError(errorText(failure));
      return false;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return { busy, error, setError, run };
}
