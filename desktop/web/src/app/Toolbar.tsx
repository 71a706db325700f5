// The toolbar over every page: back and forward, where the player is, and the launcher's
// downloads, update, notifications and account.
import { Link, useLocation, useNavigate, useRouter } from "@tanstack/react-router";
import { useEffect, useState } from "react";
import type { Instance } from "../bridge/records";
import { AccountMenu } from "../features/account/AccountMenu";
import { DownloadsPopup } from "../features/notifications/DownloadsPopup";
import { NotificationCenter } from "../features/notifications/NotificationCenter";
import { LauncherUpdateButton } from "../features/updates/LauncherUpdate";
import { useLauncher } from "../store/provider";
import { IconButton } from "../ui/controls";
import { Tooltip } from "../ui/feedback";
import { DesignAsset, InstanceArtwork } from "../ui/icons";
import { everyPress } from "../ui/presses";
import { pageTitle } from "./pageTitle";
import { TruncatedText } from "../ui/text";

interface HistoryState {
  __TSR_index?: number;
  discoverProjectTitle?: string;
}

/** How far forward the history reaches from the current entry, as the forward button needs. */
function useHighestEntry(index: number): number {
  const router = useRouter();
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
  return highest;
}

export function Toolbar() {
  const router = useRouter();
  const navigate = useNavigate();
  const location = useLocation();
  const instances = useLauncher((data) => data.instances);
  const state = location.state as HistoryState;
  const index = state.__TSR_index ?? 0;
  const highest = useHighestEntry(index);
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
  return (
    <header className="toolbar" data-drag-region>
      <div className="history-buttons">
        <Tooltip content="Go back">
          <IconButton
            aria-label="Go back"
            {...everyPress}
            disabled={!canBack}
            onClick={() => (index > 0 ? router.history.back() : closeProject())}
          >
            <DesignAsset name="imgChevronBackward.svg" />
          </IconButton>
        </Tooltip>
        <Tooltip content="Go forward">
          <IconButton
            aria-label="Go forward"
            {...everyPress}
            disabled={index >= highest}
            onClick={() => router.history.forward()}
          >
            <DesignAsset name="imgChevronForward.svg" />
          </IconButton>
        </Tooltip>
      </div>
      <DesignAsset name="imgEllipse1.svg" className="toolbar-dot" />
      <Breadcrumb
        path={path}
        search={search}
        title={title}
        instance={instance}
        project={project}
        onCloseProject={closeProject}
      />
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

/** The page's title; within a project or an instance's discovery, the trail that leads there. */
function Breadcrumb({
  path,
  search,
  title,
  instance,
  project,
  onCloseProject,
}: {
  path: string;
  search: Record<string, unknown>;
  title: string;
  /** The instance whose content is discovered, if any. */
  instance: Instance | undefined;
  /** The project open over the discovery results, if any. */
  project: string | undefined;
  onCloseProject: () => void;
}) {
  const crumbs = instance !== undefined || project !== undefined;
  return crumbs ? (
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
          <TruncatedText text={instance.name} />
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
            onClick={onCloseProject}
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
  );
}
