import { useEffect, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Status } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { STATUS_POLL_MS } from "../../store/statusRound";
import { LogPanel } from "./LogPanel";

/** The detached log window of one instance. */
export function LogWindow({ instanceId }: { instanceId: string }) {
  const [status, setStatus] = useState<Status | undefined>();
  const [error, setError] = useState("");
  useEffect(() => {
    if (!isNative()) return;
    let live = true;
    let polling = false;
    let unlisten: (() => void) | undefined;
    const accept = (next: Status) => {
      if (!live) return;
      setStatus((held) => (held && held.revision >= next.revision ? held : next));
      setError("");
    };
    const poll = async () => {
      if (polling) return;
      polling = true;
      try {
        accept(await commands.status(instanceId));
      } catch (failure) {
        if (live) setError(errorText(failure));
      } finally {
        polling = false;
      }
    };
    commands
      .onLauncherStatus((event) => event.id === instanceId && accept(event.status))
      .then(
        (remove) => (live ? (unlisten = remove) : remove()),
        (failure: unknown) => live && setError(errorText(failure)),
      )
      .finally(() => void poll());
    const interval = setInterval(() => void poll(), STATUS_POLL_MS);
    return () => {
      live = false;
      clearInterval(interval);
      unlisten?.();
    };
  }, [instanceId]);
  return (
    <main className="detached-logs" aria-label="Instance logs">
      {error ? (
        <p role="alert" className="error">
          {error}
        </p>
      ) : null}
      <LogPanel
        instanceId={instanceId}
        active
        native={isNative()}
        phase={status?.phase}
        session={status?.log_session ?? 0}
      />
    </main>
  );
}
