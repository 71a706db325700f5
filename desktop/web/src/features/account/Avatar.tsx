import type { AccountView } from "../../bridge/records";
import { isDesignPreview } from "../../store/provider";
import { PREVIEW_ACCOUNTS } from "../../store/auth";
import { AssetIcon } from "../../ui/icons";

/** The player's face cut from the skin texture, or the generic account icon. */
export function Avatar({ profile }: { profile: AccountView | undefined }) {
  if (isDesignPreview()) {
    const first = profile?.name === PREVIEW_ACCOUNTS[0]!.name;
    return (
      <img
        className="account-preview-avatar"
        src={`/assets/figma/iteration/${first ? "preview-avatar-a.svg" : "preview-avatar-b.svg"}`}
        alt=""
      />
    );
  }
  const url = profile?.skin?.url;
  if (!url) {
    return (
      <span className="account-avatar-placeholder" aria-hidden="true">
        <AssetIcon icon="settings/imgAccountCircle.svg" size={16} />
      </span>
    );
  }
  const image = { backgroundImage: `url("${encodeURI(url)}")` };
  return (
    <span className="account-avatar" aria-hidden="true" style={image}>
      <span style={image} />
    </span>
  );
}
