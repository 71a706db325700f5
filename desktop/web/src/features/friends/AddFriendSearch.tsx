// Adding a friend by Minecraft username: the name is looked up once typing pauses, and the answer
// says whether the player is already a friend, asked, or blocked.
import { useEffect, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import { isNative } from "../../bridge/wire";
import type { Player } from "../../bridge/records";
import { playerQuery, searchRelation } from "../../lib/friends";
import type { SocialAccess } from "../../store/provider";
import { Button } from "../../ui/controls";
import { FriendRequestButtons, PlayerHead } from "./PlayerHead";

const LOOKUP_DELAY_MS = 350;

type Lookup =
  | { query: string; state: "done"; player: Player | null }
  | { query: string; state: "failed"; error: string };

export function AddFriendSearch({
  query: text,
  social,
  profileId,
}: {
  query: string;
  social: SocialAccess;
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
  const send = (action: Parameters<SocialAccess["change"]>[0], after?: () => void) => {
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
