// The friends roster: each friend, request and blocked player with presence, what they play and
// for how long, and a menu of the answers the row allows.
import { ContextMenu } from "@base-ui/react/context-menu";
import { useEffect, useState, type KeyboardEvent } from "react";
import { errorText } from "../../bridge/errors";
import { formatPlaytimeShort } from "../../lib/format";
import {
  ACTION_LABELS,
  playedSeconds,
  rosterRows,
  rowLabel,
  type FriendResponse,
  type RosterRow,
} from "../../lib/friends";
import type { SocialAccess } from "../../store/provider";
import { CrossfadeText } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, type ActionIconName } from "../../ui/icons";
import { FriendRequestButtons, PlayerHead } from "./PlayerHead";

const RESPONSE_ICONS: Record<FriendResponse, ActionIconName> = {
  accept: "check",
  decline: "close",
  cancel: "close",
  remove: "removeFriend",
  block: "block",
  unblock: "block",
};

export function Roster({ social, query }: { social: SocialAccess; query: string }) {
  const [error, setError] = useState("");
  if (!social.data) {
    return (
      <li className="friends-empty" role="status">
        {social.signedIn ? "Friends service unavailable." : "Sign in to see friends."}
      </li>
    );
  }
  const rows = rosterRows(social.data, query);
  const respond = (action: FriendResponse, id: string) => {
    setError("");
    social.change({ type: action, player: id }).catch((failure: unknown) => {
      setError(errorText(failure));
    });
  };
  return (
    <>
      {error ? (
        <li className="friends-empty" role="alert">
          {error}
        </li>
      ) : null}
      {rows.length === 0 ? (
        <li className="friends-empty" role="status">
          {query.trim() !== "" ? "No friends found." : "No friends or requests yet."}
        </li>
      ) : null}
      {rows.map((row) => (
        <RosterItem
          key={row.key}
          row={row}
          busy={social.busy}
          receivedAt={social.receivedAt}
          onRespond={(action) => respond(action, row.id)}
        />
      ))}
    </>
  );
}

/** Opens a row's menu from the keyboard at the row's centre. */
function openMenuByKey(event: KeyboardEvent<HTMLElement>) {
  const menuKey = event.key === "ContextMenu" || (event.shiftKey && event.key === "F10");
  if (!menuKey) return;
  event.preventDefault();
  const box = event.currentTarget.getBoundingClientRect();
  event.currentTarget.dispatchEvent(
    new MouseEvent("contextmenu", {
      bubbles: true,
      cancelable: true,
      clientX: box.left + box.width / 2,
      clientY: box.top + box.height / 2,
    }),
  );
}

function RosterItem({
  row,
  busy,
  receivedAt,
  onRespond,
}: {
  row: RosterRow;
  busy: boolean;
  receivedAt: number | undefined;
  onRespond: (action: FriendResponse) => void;
}) {
  const playing = row.presence === "playing";
  const seconds = row.contact?.playing_seconds;
  return (
    <ContextMenu.Root>
      <ContextMenu.Trigger
        render={<li />}
        className="friend-row friend-roster-row"
        tabIndex={0}
        aria-label={rowLabel(row)}
        aria-haspopup="menu"
        aria-keyshortcuts="Shift+F10 ContextMenu"
        onKeyDown={openMenuByKey}
      >
        <span className="friend-avatar-slot">
          <PlayerHead id={row.id} />
          {row.presence ? (
            <span className={`friend-presence ${row.presence}`} aria-hidden="true" />
          ) : null}
        </span>
        <span className="friend-copy">
          <span className="friend-name">{row.name}</span>
          <span className="friend-activity">
            <CrossfadeText value={row.status} truncate />
          </span>
        </span>
        {playing ? (
          <span className="friend-game-details">
            {seconds !== undefined && receivedAt !== undefined ? (
              <LiveDuration seconds={seconds} receivedAt={receivedAt} />
            ) : null}
            {row.pack ? <PackIcon pack={row.pack} /> : null}
          </span>
        ) : null}
        {row.relationship === "incoming" ? (
          <FriendRequestButtons name={row.name} busy={busy} onRespond={onRespond} />
        ) : null}
        {row.primary ? (
          <button
            type="button"
            className="text-button friend-primary"
            aria-label={`${ACTION_LABELS[row.primary]} · ${row.name}`}
            disabled={busy}
            onClick={() => onRespond(row.primary!)}
          >
            {ACTION_LABELS[row.primary]}
          </button>
        ) : null}
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Positioner
          className="instance-menu-positioner"
          sideOffset={4}
          collisionPadding={8}
        >
          <ContextMenu.Popup
            className="instance-context-menu"
            aria-label={`Actions for ${row.name}`}
          >
            {row.menu.map((action) => (
              <ContextMenu.Item
                key={action}
                className="menu-item"
                data-friend-response={action}
                disabled={busy}
                onClick={() => onRespond(action)}
              >
                <ActionIcon name={RESPONSE_ICONS[action]} />
                {ACTION_LABELS[action]}
              </ContextMenu.Item>
            ))}
          </ContextMenu.Popup>
        </ContextMenu.Positioner>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}

/** How long a friend has been playing, counted on and refreshed on each whole minute. */
function LiveDuration({ seconds, receivedAt }: { seconds: number; receivedAt: number }) {
  const [now, setNow] = useState(() => performance.now());
  const shown = playedSeconds(seconds, receivedAt, now);
  useEffect(() => {
    const untilMinute = (60 - (shown % 60)) * 1000;
    const timer = setTimeout(() => setNow(performance.now()), Math.max(1, untilMinute));
    return () => clearTimeout(timer);
  }, [shown]);
  return <span className="friend-duration">{formatPlaytimeShort(shown)}</span>;
}

function PackIcon({ pack }: { pack: { name: string; icon_url?: string | null } }) {
  const [failed, setFailed] = useState(false);
  const icon = pack.icon_url?.startsWith("https://") ? pack.icon_url : undefined;
  return (
    <Tooltip content={pack.name}>
      <span className="friend-pack" role="img" aria-label={pack.name} tabIndex={0}>
        {icon && !failed ? (
          <img src={icon} alt="" referrerPolicy="no-referrer" onError={() => setFailed(true)} />
        ) : (
          <ActionIcon name="cube" />
        )}
      </span>
    </Tooltip>
  );
}
