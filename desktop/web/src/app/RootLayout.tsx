import { Link, Outlet, useLocation, useNavigate, useRouter } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { isNative } from "../bridge/wire";
import { AccountMenu } from "../features/account/AccountMenu";
import { LauncherUpdateButton } from "../features/updates/LauncherUpdate";
import { useAccountSkinImport } from "../features/wardrobe/accountSkinImport";
import { AddAccountDialog } from "../features/account/AddAccountDialog";
import { GroupEditDialog } from "../features/groups/GroupEditDialog";
import { CreateInstanceDialog } from "../features/instance-actions/CreateInstanceDialog";
import { DownloadsPopup } from "../features/notifications/DownloadsPopup";
import { NotificationCenter } from "../features/notifications/NotificationCenter";
import { RequiredFilesDialog } from "../features/notifications/RequiredFilesDialog";
import { LauncherSettingsDialog } from "../features/settings/LauncherSettingsDialog";
import { useAuth, useLauncher } from "../store/provider";
import { Button, IconButton } from "../ui/controls";
import { DialogFrame } from "../ui/dialogs";
import { CrossfadeText } from "../ui/display";
import { Tooltip, useDelayedFlag } from "../ui/feedback";
import { DesignAsset, InstanceArtwork } from "../ui/icons";
import { LinkPreviewStrip } from "./LinkPreviewStrip";
import { pageTitle, railActive } from "./pageTitle";
import { SettingsContext } from "../features/settings/settingsContext";
import { useStartupProgress } from "./startup";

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

function NavigationRail({
  settingsOpen,
  onSettings,
  onCreate,
}: {
  settingsOpen: boolean;
  onSettings: () => void;
  onCreate: () => void;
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
          onClick={onCreate}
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

interface HistoryState {
  __TSR_index?: number;
  discoverProjectTitle?: string;
}

function Toolbar() {
  const router = useRouter();
  const navigate = useNavigate();
  const location = useLocation();
  const instances = useLauncher((data) => data.instances);
  const state = location.state as HistoryState;
  const index = state.__TSR_index ?? 0;
  const [highest, setHighest] = useState(index);
  useEffect(() => {
    setHighest((held) => (index > held ? index : held));
  }, [index]);
  useEffect(
    () =>
      router.history.subscribe(({ action: change }) => {
        if (change.type === "PUSH")
          setHighest((router.history.location.state as HistoryState).__TSR_index ?? 0);
      }),
    [router],
  );
  const path = location.pathname;
  const search = location.search as Record<string, unknown>;
  const discoverPath =
    path === "/discover" || (path.startsWith("/instances/") && path.endsWith("/discover"));
  const project = discoverPath && typeof search.project === "string" ? search.project : undefined;
  const title = project
    ? (state.discoverProjectTitle ?? "Project details")
    : path === "/"
      ? "Overview"
      : pageTitle(path);
  const instanceId =
    path.startsWith("/instances/") && path.endsWith("/discover") ? path.split("/")[2] : undefined;
  const instance = instances.find((held) => held.id === instanceId);
  const closeProject = () => {
    if (state.discoverProjectTitle && index > 0) router.history.back();
    else {
      const { project: _dropped, ...rest } = search;
      void navigate({ to: path, search: rest, replace: true, resetScroll: false });
    }
  };
  const canBack = index > 0 || project !== undefined;
  const crumbs = instance !== undefined || project !== undefined;
  return (
    <header className="toolbar" data-drag-region>
      <div className="history-buttons">
        <Tooltip content="Go back">
          <IconButton
            aria-label="Go back"
            disabled={!canBack}
            onClick={() => (index > 0 ? router.history.back() : closeProject())}
          >
            <DesignAsset name="imgChevronBackward.svg" />
          </IconButton>
        </Tooltip>
        <Tooltip content="Go forward">
          <IconButton
            aria-label="Go forward"
            disabled={index >= highest}
            onClick={() => router.history.forward()}
          >
            <DesignAsset name="imgChevronForward.svg" />
          </IconButton>
        </Tooltip>
      </div>
      <DesignAsset name="imgEllipse1.svg" className="toolbar-dot" />
      {crumbs ? (
        <nav className="breadcrumb instance-breadcrumb" aria-label="Breadcrumb">
          {instance ? (
            <Link
              to="/instances/$instanceId"
              params={{ instanceId: instance.id }}
              search={{
                tab: "mods",
                content:
                  search.type === "modpack" || typeof search.type !== "string"
                    ? "mod"
                    : (search.type as "mod"),
              }}
              className="breadcrumb-parent"
            >
              <span className="breadcrumb-art">
                <InstanceArtwork
                  source={instance.icon_url}
                  fallback={<DesignAsset name="imgImagesmode.svg" />}
                />
              </span>
              <span className="breadcrumb-name">{instance.name}</span>
            </Link>
          ) : null}
          {project ? (
            <>
              {instance ? (
                <DesignAsset name="imgChevronForward.svg" className="breadcrumb-chevron" />
              ) : null}
              <button
                type="button"
                className="breadcrumb-parent results-crumb"
                aria-label="Back to results"
                onClick={closeProject}
              >
                {pageTitle(path)}
              </button>
            </>
          ) : null}
          <DesignAsset name="imgChevronForward.svg" className="breadcrumb-chevron" />
          <span aria-current="page">{title}</span>
        </nav>
      ) : (
        <span className="breadcrumb" data-drag-region>
          {title}
        </span>
      )}
      <div className="toolbar-actions">
        <DownloadsPopup />
        <LauncherUpdateButton />
        <Tooltip content="Coming soon">
          <IconButton
            className="toolbar-additional-action"
            aria-label="Additional launcher action (coming soon)"
            aria-disabled="true"
          >
            <DesignAsset name="imgDisplayAdd.svg" />
          </IconButton>
        </Tooltip>
        <NotificationCenter />
        <DesignAsset name="imgEllipse1.svg" className="toolbar-dot toolbar-account-separator" />
        <AccountMenu />
      </div>
    </header>
  );
}

function useOnline(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    const update = () => setOnline(navigator.onLine);
    window.addEventListener("online", update);
    window.addEventListener("offline", update);
    return () => {
      window.removeEventListener("online", update);
      window.removeEventListener("offline", update);
    };
  }, []);
  return online;
}

function Footer() {
  const players = useLauncher((data) => data.playersOnline);
  const online = useOnline();
  const count = players === null ? "—" : new Intl.NumberFormat().format(players);
  return (
    <footer className="launcher-footer" data-drag-region>
      <span className="footer-online" title="Signed-in players online in Project Orvane">
        <DesignAsset name="imgEllipse3.svg" className="footer-online-dot" />
        <span className="footer-online-label">
          <CrossfadeText value={count} />
        </span>
        {" Online"}
      </span>
      <span className="footer-connection" title="Device network connection" data-connected={online}>
        <DesignAsset name="imgAndroidWifi3Bar.svg" />
        {online ? "Connected" : "Offline"}
      </span>
      <LinkPreviewStrip />
    </footer>
  );
}

function InstanceSearchDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const navigate = useNavigate();
  const location = useLocation();
  const homeQuery =
    location.pathname === "/" ? String((location.search as { q?: string }).q ?? "") : undefined;
  const [text, setText] = useState("");
  useEffect(() => {
    if (open && homeQuery !== undefined) setText(homeQuery);
  }, [open, homeQuery]);
  return (
    <DialogFrame open={open} title="Search instances" onClose={onClose}>
      <form
        className="instance-search-form"
        onSubmit={(event) => {
          event.preventDefault();
          const q = text.trim();
          void navigate({ to: "/", search: q ? { q } : {} });
          onClose();
        }}
      >
        <input
          aria-label="Search your instances"
          placeholder="Name, version, or loader"
          value={text}
          autoFocus
          onChange={(event) => setText(event.target.value)}
        />
        <Button variant="primary" type="submit">
          Search
        </Button>
      </form>
    </DialogFrame>
  );
}

/** Advances the start-up screen as the first loads finish. A component of its own, like the
 * skin import below, so that what they follow re-renders nothing else of the frame. */
function StartupProgress() {
  const loaded = useLauncher((data) => data.instancesLoaded);
  const recentLoaded = useLauncher((data) => !data.recent.loading);
  const authLoaded = useAuth((data) => !data.initialLoading);
  useStartupProgress((1 + Number(loaded) + Number(recentLoaded) + Number(authLoaded)) / 4);
  return null;
}

function AccountSkinImport() {
  useAccountSkinImport();
  return null;
}

export function RootLayout() {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [createOpen, setCreateOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const path = useLocation({ select: (location) => location.pathname });
  const title = pageTitle(path);
  useEffect(() => {
    document.title = `${title} · Project Orvane`;
  }, [title]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "k") {
        event.preventDefault();
        setSearchOpen(true);
      }
    };
    const onSearch = () => setSearchOpen(true);
    window.addEventListener("keydown", onKey);
    window.addEventListener("orvane-search", onSearch);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("orvane-search", onSearch);
    };
  }, []);
  const openSettings = useCallback(() => setSettingsOpen(true), []);
  return (
    <SettingsContext.Provider value={openSettings}>
      <StartupProgress />
      <AccountSkinImport />
      <Stage>
        <a
          className="skip-link"
          href="#page-content"
          onClick={(event) => {
            event.preventDefault();
            document.getElementById("page-content")?.focus();
          }}
        >
          Skip to content
        </a>
        <div className="app-window">
          <div className="launcher-workspace">
            <NavigationRail
              settingsOpen={settingsOpen}
              onSettings={openSettings}
              onCreate={() => setCreateOpen(true)}
            />
            <div className="app-main">
              <Toolbar />
              <div id="page-content" className="page-viewport" tabIndex={-1}>
                <Outlet />
              </div>
            </div>
          </div>
          <Footer />
        </div>
        <AddAccountDialog origin="launcher" />
        <GroupEditDialog />
        {path === "/settings" ? null : (
          <LauncherSettingsDialog open={settingsOpen} onOpenChange={setSettingsOpen} />
        )}
        <InstanceSearchDialog open={searchOpen} onClose={() => setSearchOpen(false)} />
        <CreateInstanceDialog open={createOpen} onClose={() => setCreateOpen(false)} />
        <RequiredFilesDialog />
      </Stage>
    </SettingsContext.Provider>
  );
}

function Stage({ children }: { children: ReactNode }) {
  const platform = useMemo(() => {
    // On Linux the page takes neither class, whatever else the user agent claims.
    if (!isNative() || navigator.userAgent.includes("Linux")) return "";
    if (navigator.userAgent.includes("Mac")) return "platform-macos";
    if (navigator.userAgent.includes("Windows")) return "platform-windows";
    return "";
  }, []);
  return <div className={`desktop-stage ${platform}`}>{children}</div>;
}
