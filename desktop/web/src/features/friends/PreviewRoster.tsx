// The roster that the design preview shows in place of the friends service.
import { fuzzyFilter } from "../../lib/fuzzyFilter";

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

export function PreviewRoster({ query }: { query: string }) {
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
