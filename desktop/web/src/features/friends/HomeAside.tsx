// The home view's second column: friends, the player's own skin, and news.
import { Link } from "@tanstack/react-router";
import { useOpenSettings } from "../settings/settingsContext";
import { PREVIEW_ACCOUNTS } from "../../store/auth";
import { isDesignPreview, useAuth, useShownProfile } from "../../store/provider";
import { EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { AssetIcon, DesignAsset } from "../../ui/icons";
import { AccountMenu } from "../account/AccountMenu";
import { SkinViewer } from "../skins/SkinViewer";
import { FriendsPanel } from "./FriendsPanel";
import "./friends.css";

export function HomeAside() {
  const preview = isDesignPreview();
  return (
    <aside className="overview-aside" aria-label="Friends and profile">
      <FriendsPanel />
      <ProfileSection />
      {preview ? (
        <section className="overview-news" aria-label="News (design preview)">
          <article className="news-item">
            <h3>Shared files land in every instance</h3>
            <time dateTime="2026-03-12">12 March 2026</time>
            <p>
              Instances now link the files they share, so a new modpack installs in seconds and
              takes far less space.
            </p>
          </article>
        </section>
      ) : (
        <div className="overview-news news-empty">
          <EmptyState
            icon="book"
            title="Project Orvane news"
            description="News will appear here."
          />
        </div>
      )}
    </aside>
  );
}

const COMING_SOON = [
  { label: "Create a party", tooltip: "Parties are coming soon", icon: "iteration/imgGroup.svg" },
  {
    label: "Player statistics",
    tooltip: "Player statistics are coming soon",
    icon: "iteration/imgBarChart.svg",
  },
] as const;

function ProfileSection() {
  const preview = isDesignPreview();
  const openSettings = useOpenSettings();
  const shown = useShownProfile();
  const restoring = useAuth((data) => data.restoring);
  const profile = preview ? { ...PREVIEW_ACCOUNTS[0]!, skin: null, capes: [] } : shown;
  const cape = profile?.capes?.find((held) => held.active)?.url;
  let character;
  if (preview)
    character = (
      <span className="overview-character-preview">
        <img src="/assets/figma/iteration/preview-character.svg" alt="Wayfarer’s Minecraft skin" />
        <DesignAsset name="imgShadow.svg" className="overview-character-shadow" />
      </span>
    );
  else if (profile?.skin)
    character = <SkinViewer skin={profile.skin} name={profile.name} cape={cape ?? null} />;
  else if (restoring)
    character = (
      <p className="skin-sign-in" role="status">
        Loading your profile…
      </p>
    );
  else if (profile) character = <p className="skin-sign-in">No skin available</p>;
  else
    character = (
      <button
        type="button"
        className="button secondary skin-sign-in"
        aria-haspopup="dialog"
        onClick={openSettings}
      >
        Sign in to see your skin
      </button>
    );
  return (
    <section className="overview-profile" aria-label="Player skin">
      <div className="overview-profile-heading">
        <AccountMenu nameplate />
      </div>
      <div className="overview-character">{character}</div>
      <div className="profile-tools">
        <Tooltip content="Open Wardrobe">
          <Link to="/skin" className="icon-button profile-tool" aria-label="Open Wardrobe">
            <AssetIcon icon="iteration/imgApparel.svg" size={16} />
          </Link>
        </Tooltip>
        {COMING_SOON.map(({ label, tooltip, icon }) => (
          <Tooltip key={label} content={tooltip}>
            <button
              type="button"
              className="icon-button profile-tool"
              aria-disabled="true"
              aria-label={label}
            >
              <AssetIcon icon={icon} size={16} />
            </button>
          </Tooltip>
        ))}
      </div>
    </section>
  );
}
