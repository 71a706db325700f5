// The friends panel of the home aside: the roster with presence, friend requests and blocked
// players, a filter over them, and adding friends by Minecraft username.
import { Collapsible } from "@base-ui/react/collapsible";
import { useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import {
  isDesignPreview,
  useAuth,
  useReadiness,
  useShownProfile,
  useSocial,
} from "../../store/provider";
import { InlineSearch, LoadingCrossfade } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, DesignAsset } from "../../ui/icons";
import { AddFriendSearch } from "./AddFriendSearch";
import { PreviewRoster } from "./PreviewRoster";
import { Roster } from "./Roster";

type Mode = "online" | "filter" | "add";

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
          <LoadingCrossfade className="friends-roster-transition" loading={loading}>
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
          </LoadingCrossfade>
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
