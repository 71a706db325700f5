import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
  type RefObject,
} from "react";
import * as commands from "../../bridge/commands";
import type { ServerStatus } from "../../bridge/records";
import { formatDateTime } from "../../lib/format";
import { parseMotd } from "../../lib/motd";
import { PeriodicTask } from "../../lib/periodicTask";
import {
  loadedIcons,
  serverStatusCache,
  storeServerStatus,
  unavailableStatus,
} from "../../lib/quickPlay";
import { useLauncher } from "../../store/provider";
import { Tooltip } from "../../ui/feedback";
import { DesignAsset, InstanceArtwork } from "../../ui/icons";

export interface QuickPlayEntry {
  id: string;
  instanceId?: string;
  recentId?: string;
  recentServerId?: string;
  name: string;
  address?: string;
  icon?: string | null;
  description: string;
  lastPlayed?: string;
  lastPlayedLabel?: string;
  badge?: "server" | "singleplayer" | "update";
  image?: string;
  playerCount?: number;
  motd?: string[];
}

/** The message of the day: only ever text, within the parser's budgets. */
export function ServerMotd({ description }: { description: unknown }) {
  const segments = parseMotd(description);
  const block = useRef<HTMLDivElement>(null);
  const inner = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const measure = () => {
      const outer = block.current;
      const content = inner.current;
      if (!outer || !content) return;
      const fits =
        content.clientWidth > 0 &&
        content.scrollWidth <= content.clientWidth &&
        content.clientHeight > 0 &&
        content.clientHeight <= outer.clientHeight;
      outer.dataset.fits = String(fits);
    };
    measure();
    if (typeof ResizeObserver === "undefined" || !inner.current) return;
    const observer = new ResizeObserver(measure);
    observer.observe(inner.current);
    return () => observer.disconnect();
  });
  const text = segments.map((segment) => segment.text).join("");
  return (
    <div className="server-motd" ref={block} data-ready={segments.length > 0} title={text}>
      <div ref={inner}>
        {segments.map((segment) => (
          <span
            key={segment.id}
            style={{
              color: segment.color,
              fontWeight: segment.bold ? 700 : 400,
              fontStyle: segment.italic ? "italic" : "normal",
              textDecoration:
                [segment.underlined ? "underline" : "", segment.strikethrough ? "line-through" : ""]
                  .join(" ")
                  .trim() || "none",
            }}
          >
            {segment.text}
          </span>
        ))}
      </div>
    </div>
  );
}

function QuickPlayIcon({ address, world }: { address?: string | null; world: boolean }) {
  const [state, setState] = useState(() => ({
    address,
    ready: !!address && loadedIcons.has(address),
    instant: !!address && loadedIcons.has(address),
  }));
  if (state.address !== address) setState({ address, ready: false, instant: false });
  return (
    <span
      className="quick-play-icon"
      aria-hidden="true"
      data-ready={state.ready}
      data-instant={state.instant}
    >
      <span className="quick-play-icon-fallback">
        {world ? (
          <DesignAsset name="imgImage.svg" className="quick-play-placeholder" />
        ) : (
          <span className="quick-play-placeholder server-placeholder" />
        )}
      </span>
      {address ? (
        <img
          src={address}
          alt=""
          draggable={false}
          onLoad={() => {
            loadedIcons.set(address, true);
            setState((held) => (held.address === address ? { ...held, ready: true } : held));
          }}
          onError={() => {
            loadedIcons.delete(address);
            setState((held) =>
              held.address === address ? { ...held, ready: false, instant: false } : held,
            );
          }}
        />
      ) : null}
    </span>
  );
}

function PlayerCountPill({
  status,
  fallback,
  loading,
}: {
  status?: ServerStatus;
  fallback?: number;
  loading: boolean;
}) {
  const pill = useRef<HTMLSpanElement>(null);
  const content = useRef<HTMLSpanElement>(null);
  useFollowedWidth(pill, content);
  const players = status ? status.players : fallback;
  let value: ReactNode = "";
  let title: string | undefined;
  if (status && !status.available) {
    value = "Unavailable";
    title = "Server status unavailable";
  } else if (players != null) {
    value = (
      <>
        <AnimatedCount value={players} /> online
      </>
    );
    if (status?.maximum != null)
      title = `${grouped.format(players)} of ${grouped.format(status.maximum)} players`;
  } else if (status?.available) value = "Online";
  else if (!loading) value = "Multiplayer";
  const ready = status !== undefined || fallback !== undefined || !loading;
  return (
    <span
      ref={pill}
      className="quick-tag server-count"
      data-ready={ready}
      aria-hidden={ready ? undefined : true}
      title={title}
    >
      <span ref={content} className="server-count-content">
        <DesignAsset name="imgGroup.svg" />
        <span className="server-count-value">{value}</span>
      </span>
    </span>
  );
}

const grouped = new Intl.NumberFormat();

/** A count whose new value fades in over the old: two stacked layers, the newer one visible. */
function AnimatedCount({ value }: { value: number }) {
  const [layers, setLayers] = useState({ values: [value, value], visible: 0 });
  if (layers.values[layers.visible] !== value) {
    const hidden = 1 - layers.visible;
    setLayers({
      values: layers.values.map((held, index) => (index === hidden ? value : held)),
      visible: hidden,
    });
  }
  return (
    <span className="player-count">
      {layers.values.map((held, index) => (
        <span
          key={index}
          className="player-count-digits accent"
          aria-hidden="true"
          data-visible={index === layers.visible ? "" : undefined}
        >
          {grouped.format(held)}
        </span>
      ))}
      <span className="sr-only">{grouped.format(value)}</span>
    </span>
  );
}

/** Gives `outer` the width of `inner` plus its own padding and border, whenever `inner`
 * resizes, so that the style can animate the change. */
function useFollowedWidth(
  outer: RefObject<HTMLElement | null>,
  inner: RefObject<HTMLElement | null>,
) {
  useLayoutEffect(() => {
    const box = outer.current;
    const content = inner.current;
    if (!box || !content || typeof ResizeObserver === "undefined") return;
    const fit = () => {
      const style = getComputedStyle(box);
      const edges = ["paddingLeft", "paddingRight", "borderLeftWidth", "borderRightWidth"] as const;
      const extra = edges.reduce((sum, edge) => sum + (Number.parseFloat(style[edge]) || 0), 0);
      box.style.width = `${content.scrollWidth + extra}px`;
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(content);
    return () => observer.disconnect();
  }, [outer, inner]);
}

const cachedStatus = (id: string | undefined) => ({
  id,
  status: id ? serverStatusCache.get(id) : undefined,
});

/** The latest status of a server card, polled while the card is on screen. A status is held with
 * the id it belongs to, so that a card whose entry changed never shows the previous server's. */
function useServerStatus(
  id: string | undefined,
  element: HTMLElement | null,
): ServerStatus | undefined {
  const native = useLauncher((data) => data.native);
  const [held, setHeld] = useState(() => cachedStatus(id));
  useEffect(() => {
    setHeld(cachedStatus(id));
    if (!id || !native || !element || typeof IntersectionObserver === "undefined") return;
    let task: PeriodicTask | undefined;
    const observer = new IntersectionObserver(([entry]) => {
      if (!entry?.isIntersecting) {
        task?.stop();
        task = undefined;
        return;
      }
      task ??= new PeriodicTask(
        async (isAlive) => {
          if (document.visibilityState === "hidden") return true;
          let next: ServerStatus;
          try {
            next = await commands.serverStatus(id);
          } catch {
            next = unavailableStatus(serverStatusCache.get(id), Date.now());
          }
          storeServerStatus(serverStatusCache, id, next);
          if (isAlive()) setHeld(cachedStatus(id));
          return true;
        },
        30_000,
        30_000,
      );
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      task?.stop();
    };
  }, [id, native, element]);
  return held.id === id ? held.status : cachedStatus(id).status;
}

export function QuickPlayCard({
  entry,
  action,
  onOpen,
  more,
}: {
  entry: QuickPlayEntry;
  action: ReactNode;
  onOpen?: () => void;
  more?: ReactNode;
}) {
  const [element, setElement] = useState<HTMLElement | null>(null);
  const status = useServerStatus(entry.recentServerId, element);
  const server = entry.badge === "server";
  const when = entry.lastPlayed ? formatDateTime(entry.lastPlayed) : undefined;
  return (
    <article
      ref={setElement}
      className={server ? "quick-play-card quick-play-server" : "quick-play-card"}
    >
      {onOpen ? (
        <button
          type="button"
          className="quick-play-open"
          aria-label={`Open ${entry.name}`}
          onClick={onOpen}
        />
      ) : null}
      <div className="quick-play-info">
        <span className="quick-play-image">
          {server || entry.badge === "singleplayer" ? (
            <QuickPlayIcon
              address={status?.icon ?? entry.icon}
              world={entry.badge === "singleplayer"}
            />
          ) : (
            <InstanceArtwork
              source={entry.icon}
              fallback={
                <DesignAsset
                  name={entry.image ?? "imgImagesmode.svg"}
                  className="quick-play-fallback"
                />
              }
            />
          )}
        </span>
        <div className="quick-play-copy">
          <div
            className="quick-play-title"
            title={entry.address ? `${entry.name} · ${entry.address}` : entry.name}
          >
            <strong>{entry.name}</strong>
            {entry.badge === "update" ? (
              <>
                <DesignAsset name="imgEllipse1.svg" />
                <span className="quick-tag update">
                  Update Available <DesignAsset name="imgDownload1.svg" />
                </span>
              </>
            ) : null}
            {entry.badge === "singleplayer" ? (
              <span className="quick-tag">
                <DesignAsset name="imgPerson.svg" />
                Singleplayer
              </span>
            ) : null}
            {server ? (
              <PlayerCountPill
                status={status}
                fallback={entry.playerCount}
                loading={!!entry.recentServerId}
              />
            ) : null}
          </div>
          <div className="quick-play-description">
            {entry.image ? (
              entry.badge === "update" ? (
                <DesignAsset name={entry.image} className="quick-play-description-art" />
              ) : (
                <span className="quick-play-description-art" />
              )
            ) : null}
            {entry.description ? <span title={entry.description}>{entry.description}</span> : null}
            {when && entry.lastPlayedLabel ? (
              <>
                {entry.description ? <span aria-hidden="true">·</span> : null}
                <Tooltip content={when}>
                  <time
                    className="quick-play-time"
                    dateTime={entry.lastPlayed}
                    tabIndex={0}
                    onClick={onOpen}
                  >
                    {entry.lastPlayedLabel}
                  </time>
                </Tooltip>
              </>
            ) : null}
          </div>
        </div>
      </div>
      {server ? <ServerMotd description={status?.description ?? entry.motd?.join("\n")} /> : null}
      <div className="quick-play-actions">
        {action}
        {more}
      </div>
    </article>
  );
}
