import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { defaultHeadPosition } from "../../lib/friends";
import { ActionIcon } from "../../ui/icons";
import { Tooltip } from "../../ui/feedback";
import { Avatar } from "../account/Avatar";
import { loadSkinImage } from "../skins/skinPictures";
import { PlayerSkinCache } from "./playerSkins";

/** Every player head of the page reads this one cache. */
export const playerSkins = new PlayerSkinCache({
  playerSkin: commands.playerSkin,
  decode: (url) => loadSkinImage(url),
});

/** Calls back while the element is on screen; without observers it counts as on screen. */
function useOnScreen(element: { current: Element | null }): boolean {
  const [visible, setVisible] = useState(typeof IntersectionObserver === "undefined");
  useEffect(() => {
    const node = element.current;
    if (!node || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((entries) =>
      setVisible(entries.some((entry) => entry.isIntersecting)),
    );
    observer.observe(node);
    return () => observer.disconnect();
  }, [element]);
  return visible;
}

/** A player's face from their skin, or one of the default heads while none is known. */
export function PlayerHead({ id }: { id: string }) {
  const node = useRef<HTMLSpanElement>(null);
  const visible = useOnScreen(node);
  const [url, setUrl] = useState<string | null>(() => playerSkins.fresh(id)?.url ?? null);
  useEffect(() => {
    if (!visible) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const look = () => {
      void playerSkins.lookup(id).then((entry) => {
        if (!live) return;
        setUrl(entry.url);
        timer = setTimeout(look, Math.max(0, entry.expires - Date.now()));
      });
    };
    look();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [id, visible]);
  return (
    <span ref={node} className="player-head" aria-hidden="true" data-ready={url ? "" : undefined}>
      <span
        className="player-default-head"
        style={{ backgroundPosition: defaultHeadPosition(id) }}
      />
      {url ? <Avatar profile={{ name: "", uuid: id, skin: { url, model: "classic" } }} /> : null}
    </span>
  );
}

/** Accept and decline for one incoming friend request. */
export function FriendRequestButtons({
  name,
  busy,
  onRespond,
}: {
  name: string;
  busy: boolean;
  onRespond: (action: "accept" | "decline") => void;
}) {
  const buttons = [
    {
      action: "accept",
      text: "Accept request",
      label: `Accept request from ${name}`,
      icon: "check",
    },
    {
      action: "decline",
      text: "Decline request",
      label: `Decline request from ${name}`,
      icon: "close",
    },
  ] as const;
  return (
    <span className="friend-request-actions">
      {buttons.map(({ action, text, label, icon }) => (
        <Tooltip key={action} content={text}>
          <button
            type="button"
            className="icon-button friend-response"
            aria-label={label}
            data-friend-response={action}
            disabled={busy}
            onClick={() => onRespond(action)}
          >
            <ActionIcon name={icon} />
          </button>
        </Tooltip>
      ))}
    </span>
  );
}
