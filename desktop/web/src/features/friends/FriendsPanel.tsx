// The friends panel of the home aside: the roster with presence, friend requests and blocked
// players, a filter over them, and adding friends by Minecraft username.
import { Collapsible } from "@base-ui/react/collapsible";
import { ContextMenu } from "@base-ui/react/context-menu";
import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import { isNative } from "../../bridge/wire";
import type { Player } from "../../bridge/records";
import { formatPlaytimeShort } from "../../lib/format";
import {
  ACTION_LABELS,
  playedSeconds,
  playerQuery,
  rosterRows,
  rowLabel,
  searchRelation,
  type FriendResponse,
  type RosterRow,
} from "../../lib/friends";
import { fuzzyFilter } from "../../lib/fuzzyFilter";
import {
  isDesignPreview,
  useAuth,
  useReadiness,
  useShownProfile,
  useSocial,
} from "../../store/provider";
import { Button } from "../../ui/controls";
import { CrossfadeText, InlineSearch } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, DesignAsset, type ActionIconName } from "../../ui/icons";
import { FriendRequestButtons, PlayerHead } from "./PlayerHead";

type Mode = "online" | "filter" | "add";
type Social = ReturnType<typeof useSocial>;

const LOOKUP_DELAY_MS = 350;
const RESPONSE_ICONS: Record<FriendResponse, ActionIconName> = {
  accept: "check",
  decline: "close",
  cancel: "close",
  remove: "removeFriend",
  block: "block",
  unblock: "block",
};

export function FriendsPanel() {
  const preview = isDesignPreview();
  const social = useSocial();
  const profileId = useShownProfile()?.uuid;
  const readiness = useReadiness();
  const initialLoading = useAuth((data) => data.initialLoading);
  const [mode, setMode] = useState<Mode>("online");
  const [filterQuery, setFilterQuery] = useState("");
  const [addQuery, setAddQuery] = useState("");
  const [expanded, setExpanded] = useState(true);
  const [focusAdd, setFocusAdd] = useState(false);
  const addButton = useRef<HTMLButtonElement>(null);
  const [heldProfile, setHeldProfile] = useState(profileId);
  if (heldProfile !== profileId) {
    setHeldProfile(profileId);
    setMode("online");
    setFilterQuery("");
    setAddQuery("");
  }
  useEffect(() => {
    if (!focusAdd) return;
    setFocusAdd(false);
    addButton.current?.focus();
  }, [focusAdd]);

  const adding = mode === "add";
  const loading =
    !preview &&
    !adding &&
    social.data === undefined &&
    ((social.signedIn && !social.unavailable) ||
      (!social.signedIn && (initialLoading || readiness === "pending")));

  const listHeight = useListHeight();
  const title = preview ? "Friends (design preview)" : "Friends";
  return (
    <Collapsible.Root
      render={<section />}
      className="friends-panel"
      aria-label={title}
      open={expanded}
      onOpenChange={setExpanded}
    >
      <div className="friends-toolbar" data-loading={loading ? "" : undefined}>
        <InlineSearch
          label={adding ? "Minecraft username" : "Search friends"}
          value={adding ? addQuery : filterQuery}
          onValueChange={adding ? setAddQuery : setFilterQuery}
          open={mode !== "online"}
          onOpenChange={(open, reason) => {
            if (open) {
              setMode("filter");
              setExpanded(true);
            } else if (!(adding && reason === "blur")) setMode("online");
          }}
          {...(adding ? { returnFocus: () => setFocusAdd(true) } : {})}
        >
          <Collapsible.Trigger
            className="icon-button friends-tool friends-toggle inline-search-title"
            aria-label={expanded ? "Hide friends" : "Show friends"}
            tabIndex={mode === "online" ? 0 : -1}
          >
            <DesignAsset name="imgKeyboardArrowDown1.svg" className="section-arrow" />
            Friends
          </Collapsible.Trigger>
        </InlineSearch>
        {adding ? null : (
          <Tooltip content="Add friend">
            <button
              ref={addButton}
              type="button"
              className="icon-button friends-tool"
              aria-label="Add friend"
              aria-controls={listHeight.panelId}
              aria-disabled={social.signedIn || preview ? undefined : true}
              onClick={() => {
                if (!social.signedIn && !preview) return;
                setFilterQuery("");
                setAddQuery("");
                setExpanded(true);
                setMode("add");
              }}
            >
              <ActionIcon name="addFriend" />
            </button>
          </Tooltip>
        )}
      </div>
      <Collapsible.Panel
        id={listHeight.panelId}
        className="overview-section-panel friends-scroll"
        keepMounted
        inert={!expanded}
        style={listHeight.style}
      >
        <div className="friends-viewport">
          <div
            className="friends-roster-transition loading-crossfade"
            data-ready={loading ? undefined : ""}
          >
            {loading ? null : (
              <ul
                ref={listHeight.list}
                className="friends-list"
                aria-label={adding ? "Minecraft player search results" : "Friends"}
              >
                {adding ? (
                  <AddFriendSearch
                    query={addQuery}
                    social={social}
                    profileId={profileId}
                    key={profileId}
                  />
                ) : preview ? (
                  <PreviewRoster query={filterQuery} />
                ) : (
                  <Roster social={social} query={filterQuery} />
                )}
              </ul>
            )}
          </div>
        </div>
      </Collapsible.Panel>
    </Collapsible.Root>
  );
}

/** Keeps `--friends-list-height` at the list's height, so the panel grows with its list. */
function useListHeight() {
  const [node, list] = useState<HTMLUListElement | null>(null);
  const [height, setHeight] = useState<number | undefined>(undefined);
  const panelId = useId();
  useLayoutEffect(() => {
    if (!node || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setHeight(node.offsetHeight));
    observer.observe(node);
    setHeight(node.offsetHeight);
    return () => observer.disconnect();
  }, [node]);
  return {
    list,
    panelId,
    style:
      height === undefined ? undefined : { ["--friends-list-height" as string]: `${height}px` },
  };
}

function Roster({ social, query }: { social: Social; query: string }) {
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
            <CrossfadeText value={row.status} />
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

type Lookup =
  | { query: string; state: "done"; player: Player | null }
  | { query: string; state: "failed"; error: string };

function AddFriendSearch({
  query: text,
  social,
  profileId,
}: {
  query: string;
  social: Social;
  profileId: string | undefined;
}) {
  const query = playerQuery(text);
  const [lookup, setLookup] = useState<Lookup | undefined>(undefined);
  const [attempt, setAttempt] = useState(0);
  const [submitted, setSubmitted] = useState<ReadonlySet<string>>(() => new Set());
  const [feedback, setFeedback] = useState<{ id: string; text: string } | undefined>(undefined);
  useEffect(() => {
    if (query === undefined) return;
    let live = true;
    const timer = setTimeout(() => {
      // Outside the launcher no player can be looked up: nothing is asked, nobody is found.
      const lookup = isNative() ? commands.lookupPlayer(query) : Promise.resolve(null);
      lookup.then(
        (player) => live && setLookup({ query, state: "done", player }),
        (failure: unknown) =>
          live && setLookup({ query, state: "failed", error: errorText(failure) }),
      );
    }, LOOKUP_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query, attempt]);

  if (text.trim() === "") return null;
  if (query === undefined)
    return (
      <li className="friends-empty" role="status">
        Use up to 16 letters, numbers or underscores.
      </li>
    );
  const answer = lookup?.query === query ? lookup : undefined;
  if (!answer)
    return (
      <li className="friends-empty" role="status">
        Searching…
      </li>
    );
  if (answer.state === "failed")
    return (
      <li className="friends-empty" role="status">
        {answer.error}{" "}
        <button
          type="button"
          className="text-button"
          onClick={() => {
            setLookup(undefined);
            setAttempt((n) => n + 1);
          }}
        >
          Retry
        </button>
      </li>
    );
  const player = answer.player;
  if (!player)
    return (
      <li className="friends-empty" role="status">
        No matching Minecraft player.
      </li>
    );
  const relation = searchRelation(player, social.data, social.account ?? profileId, submitted);
  const send = (action: Parameters<Social["change"]>[0], after?: () => void) => {
    setFeedback(undefined);
    social
      .change(action)
      .then(after, (failure: unknown) => setFeedback({ id: player.id, text: errorText(failure) }));
  };
  return (
    <li className="friend-row friend-search-result">
      <span className="friend-avatar-slot">
        <PlayerHead id={player.id} />
      </span>
      <span className="friend-copy">
        <span className="friend-result-name">{player.name}</span>
        {feedback?.id === player.id ? (
          <span className="friend-result-feedback" role="alert">
            {feedback.text}
          </span>
        ) : null}
        {social.unavailable ? (
          <span className="friend-result-feedback" role="status">
            Friends service unavailable.
          </span>
        ) : null}
      </span>
      {relation.kind === "label" ? (
        <span className="friend-result-status" role="status">
          {relation.text}
        </span>
      ) : relation.kind === "incoming" ? (
        <FriendRequestButtons
          name={player.name}
          busy={social.busy}
          onRespond={(type) => send({ type, player: player.id })}
        />
      ) : (
        <Button
          variant="primary"
          aria-label={`Send friend request to ${player.name}`}
          disabled={social.busy || !social.data}
          onClick={() =>
            send({ type: "request", name: player.name }, () =>
              setSubmitted((held) => new Set(held).add(player.id)),
            )
          }
        >
          Add
        </Button>
      )}
    </li>
  );
}

interface MockFriend {
  name: string;
  avatar: string;
  activity: string;
  detail: string;
  presence: "online" | "away";
  duration: string;
}

const MOCK_FRIENDS: MockFriend[] = [
  {
    name: "Lanternwright",
    avatar: "preview-avatar-b.svg",
    activity: "Playing",
    detail: "Above the Clouds",
    presence: "online",
    duration: "1h 12m",
  },
  {
    name: "Moss_Keeper",
    avatar: "preview-avatar-a.svg",
    activity: "Away",
    detail: "Survival",
    presence: "away",
    duration: "8m",
  },
];

function PreviewRoster({ query }: { query: string }) {
  const rows = fuzzyFilter(MOCK_FRIENDS, query, (friend) => `${friend.activity} ${friend.detail}`);
  if (rows.length === 0)
    return (
      <li className="friends-empty" role="status">
        No friends found.
      </li>
    );
  return rows.map((friend) => (
    <li key={friend.name} className="friend-row" tabIndex={0}>
      <span className="friend-avatar-slot">
        <img className="player-head" src={`/assets/figma/iteration/${friend.avatar}`} alt="" />
        <span className={`friend-presence ${friend.presence}`} aria-hidden="true" />
      </span>
      <span className="friend-copy">
        <span className="friend-name">{friend.name}</span>
        <span className="friend-activity" title={`${friend.activity} - ${friend.detail}`}>
          <span className={`friend-game-${friend.presence}`}>{friend.activity}</span>
          {` · ${friend.detail}`}
        </span>
      </span>
      <span className="friend-game-details">
        <span className="friend-duration">{friend.duration}</span>
      </span>
    </li>
  ));
}
