// The rail at the window's side: the launcher's pages, creating an instance, the settings and
// the activity view with its dot while a task works.
import { Link, useLocation } from "@tanstack/react-router";
import { useLauncher } from "../store/provider";
import { Tooltip, useDelayedFlag } from "../ui/feedback";
import { DesignAsset } from "../ui/icons";
import { railActive } from "./pageTitle";

const RAIL_PAGES = [
  { to: "/", icon: "imgRailPlay.svg", label: "Play" },
  { to: "/discover", icon: "imgExplore.svg", selected: "imgExploreActive.svg", label: "Discover" },
  { to: "/skin", icon: "imgApparel.svg", selected: "imgApparelActive.svg", label: "Wardrobe" },
  { to: "/screenshots", icon: "imgImage.svg", label: "Screenshots" },
] as const;

function RailLink({
  to,
  icon,
  selected,
  label,
}: {
  to: string;
  icon: string;
  selected?: string;
  label: string;
}) {
  const path = useLocation({ select: (location) => location.pathname });
  const active = railActive(to, path);
  return (
    <Tooltip content={label} side="right">
      <Link
        to={to}
        className={active ? "rail-link active" : "rail-link"}
        aria-label={label}
        aria-current={active ? "page" : undefined}
      >
        {selected ? (
          <>
            <DesignAsset name={icon} className="rail-icon rail-icon-inactive" />
            <DesignAsset
              name={selected}
              className={`rail-icon rail-icon-selected ${to === "/skin" ? "rail-icon-native-size" : ""}`}
            />
          </>
        ) : (
          <DesignAsset name={icon} className="rail-icon" />
        )}
      </Link>
    </Tooltip>
  );
}

export function NavigationRail({
  settingsOpen,
  onSettings,
  onCreate,
}: {
  settingsOpen: boolean;
  onSettings: () => void;
  /** Opens the new-instance dialog from `opener`. */
  onCreate: (opener: HTMLElement) => void;
}) {
  const working = useLauncher((data) => data.jobs.some((job) => job.state === "working"));
  const showDot = useDelayedFlag(working);
  return (
    <aside className="navigation-rail" aria-label="Main navigation">
      <div className="traffic-lights-space" data-drag-region aria-hidden="true" />
      <Link to="/" className="brand-link" aria-label="Project Orvane home">
        <DesignAsset name="imgAsterisk.svg" />
      </Link>
      <DesignAsset name="imgLine1.svg" className="rail-divider-asset" />
      <nav aria-label="Launcher pages" className="rail-pages">
        {RAIL_PAGES.map((page) => (
          <RailLink key={page.to} {...page} />
        ))}
      </nav>
      <DesignAsset name="imgLine1.svg" className="rail-divider-asset" />
      <Tooltip content="Create an instance" side="right">
        <button
          type="button"
          className="rail-link"
          aria-label="Create an instance"
          onClick={(event) => onCreate(event.currentTarget)}
        >
          <DesignAsset name="imgAdd.svg" className="rail-icon" />
        </button>
      </Tooltip>
      <nav className="rail-bottom" aria-label="Launcher utilities">
        <Tooltip content="Launcher settings" side="right">
          <button
            type="button"
            className={settingsOpen ? "rail-link active" : "rail-link"}
            aria-label="Launcher settings"
            aria-haspopup="dialog"
            aria-expanded={settingsOpen}
            onClick={onSettings}
          >
            <DesignAsset name="imgDiscoverTune.svg" className="rail-icon" />
          </button>
        </Tooltip>
        <RailLink to="/activity" icon="imgDownload.svg" label="Downloads and activity" />
        {showDot ? <span className="activity-dot" aria-hidden="true" /> : null}
      </nav>
    </aside>
  );
}
