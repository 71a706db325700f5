import { useEffect, useLayoutEffect, useRef, useState, type ComponentProps } from "react";
import { keyboardMode, prefersReducedMotion } from "../../ui/feedback";
import { LogList } from "./LogList";

type ListProps = Omit<ComponentProps<typeof LogList>, "active">;

interface SessionLayer {
  key: string;
  list: ListProps;
}

/**
 * Crossfades between log sessions and sources. The view key names what is shown; while the new
 * view is not ready the previous one stays, and once it is, the previous list fades out as an
 * inert layer under the incoming one.
 */
export function LogSessionView({
  viewKey,
  ready,
  active,
  ...list
}: ListProps & { viewKey: string; ready: boolean; active: boolean }) {
  const [shownKey, setShownKey] = useState(viewKey);
  const [outgoing, setOutgoing] = useState<SessionLayer>();
  const lastShown = useRef<SessionLayer>({ key: viewKey, list });
  const instant = !active || prefersReducedMotion() || keyboardMode();
  if (shownKey !== viewKey && ready) {
    setShownKey(viewKey);
    setOutgoing(instant ? undefined : lastShown.current);
  }
  const incoming: SessionLayer = shownKey === viewKey ? { key: viewKey, list } : lastShown.current;
  useLayoutEffect(() => {
    lastShown.current = incoming;
  });
  useEffect(() => {
    if (!active) setOutgoing(undefined);
  }, [active]);
  return (
    <div className="log-session-view">
      {outgoing ? (
        <div
          key={outgoing.key}
          className="log-session-layer"
          data-leaving=""
          inert
          aria-hidden="true"
        >
          <LogList {...outgoing.list} active={false} />
        </div>
      ) : null}
      <div
        key={incoming.key}
        className="log-session-layer"
        data-entering={outgoing ? "" : undefined}
        onAnimationEnd={(event) => event.target === event.currentTarget && setOutgoing(undefined)}
      >
        <LogList {...incoming.list} active={active && (ready || incoming.key !== viewKey)} />
      </div>
    </div>
  );
}
