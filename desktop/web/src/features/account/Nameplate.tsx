import type { AccountView } from "../../bridge/records";
import { Avatar } from "./Avatar";

/** The player's face and name on a dark strip, above a skin. */
export function Nameplate({ profile }: { profile: AccountView }) {
  return (
    <div className="account-nameplate">
      <Avatar profile={profile} />
      <span className="account-nameplate-name">{profile.name}</span>
    </div>
  );
}
