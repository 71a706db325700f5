// The notification center of the toolbar: what needs the player's attention, each new notice
// previewed on its button for a few seconds.
import { Popover } from "@base-ui/react/popover";
import { useMemo, useRef, useState } from "react";
import { errorText } from "../../bridge/errors";
import { noticesOf, type Notice } from "../../lib/notices";
import { unfinishedInstalls } from "../../lib/packInstalls";
import { PACK_JOB_PREFIX } from "../../store/launcher";
import { useLauncher, useLauncherActions, usePackInstalls, useSocial } from "../../store/provider";
import { Button } from "../../ui/controls";
import { CrossfadeText, EmptyState } from "../../ui/display";
import { errorToast } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { ModArt } from "../content/artwork";
import { FriendRequestButtons, PlayerHead } from "../friends/PlayerHead";
import { ToolbarPositioner } from "./ToolbarPositioner";
import { useNoticePreview } from "./useNoticePreview";

type JobNotice = Extract<Notice, { job: unknown }>;
type FriendNotice = Extract<Notice, { kind: "friend" }>;

/** The friend requests of the social client, and its way to answer them. */
interface FriendRequests {
  account: string;
  players: readonly { id: string; name: string }[];
  busy: boolean;
  change: (action: { type: "accept" | "decline"; player: string }) => Promise<void>;
}

/** The incoming requests of the signed-in account, while the social client has them. */
function useFriendRequests(): FriendRequests | undefined {
  const launcher = useLauncherActions();
  const { account, busy, data } = useSocial();
  const players = data?.incoming;
  return useMemo(
    () =>
      account && players
        ? { account, players, busy, change: (action) => launcher.social.change(action) }
        : undefined,
    [launcher, account, players, busy],
  );
}

export function NotificationCenter() {
  const social = useFriendRequests();
  const launcher = useLauncherActions();
  const jobs = useLauncher((data) => data.jobs);
  const packs = usePackInstalls((state) => state.packs);
  const [open, setOpen] = useState(false);
  // The required files open once the popup has closed, so that its closing does not close them.
  const reviewAfterClose = useRef<string | undefined>(undefined);
  const notices = useMemo(() => noticesOf(jobs, social), [jobs, social]);
  const suppressed = open || unfinishedInstalls(packs).length > 0;
  const previewed = useNoticePreview(notices, suppressed);
  const [lastText, setLastText] = useState("");
  if (previewed && previewed.text !== lastText) setLastText(previewed.text);
  const expanded = previewed !== undefined && !open;
  const review = (key: string) => {
    reviewAfterClose.current = key;
    setOpen(false);
  };
  return (
    <>
      <span className="sr-only" role="status">
        {expanded ? previewed.text : ""}
      </span>
      <Popover.Root
        open={open}
        onOpenChange={setOpen}
        onOpenChangeComplete={(next) => {
          const key = reviewAfterClose.current;
          if (next || key === undefined) return;
          reviewAfterClose.current = undefined;
          launcher.setReviewKey(key);
        }}
      >
        <Popover.Trigger
          className="icon-button notification-trigger"
          data-expanded={expanded ? "" : undefined}
          data-unread={notices.length > 0 && !previewed && !open ? "" : undefined}
          aria-label={
            notices.length > 0 && !open
              ? `Notification center, ${notices.length} pending`
              : "Notification center"
          }
        >
          <ActionIcon name="inbox" />
          <span className="notification-preview" aria-hidden="true">
            <CrossfadeText value={expanded ? previewed.text : lastText} truncate />
          </span>
        </Popover.Trigger>
        <Popover.Portal>
          <ToolbarPositioner collisionAvoidance={{ side: "none", align: "shift" }}>
            <Popover.Popup className="notification-popup inbox-popup">
              <Popover.Title className="notification-title">Notifications</Popover.Title>
              {notices.length === 0 ? (
                <EmptyState icon="inbox" title="No notifications" />
              ) : (
                <ul className="inbox-list" aria-label="Notifications" tabIndex={0}>
                  {notices.map((notice) =>
                    notice.kind === "friend" ? (
                      <FriendNoticeRow key={notice.key} notice={notice} requests={social} />
                    ) : (
                      <JobNoticeRow key={notice.key} notice={notice} onReview={review} />
                    ),
                  )}
                </ul>
              )}
            </Popover.Popup>
          </ToolbarPositioner>
        </Popover.Portal>
      </Popover.Root>
    </>
  );
}

function FriendNoticeRow({
  notice,
  requests,
}: {
  notice: FriendNotice;
  requests: FriendRequests | undefined;
}) {
  const respond = (type: "accept" | "decline") =>
    requests
      ?.change({ type, player: notice.player.id })
      .catch((failure: unknown) =>
        errorToast("Couldn’t respond to friend request", errorText(failure)),
      );
  return (
    <li className="inbox-row" data-kind="friend">
      <PlayerHead id={notice.player.id} />
      <span className="inbox-copy">
        <span>{notice.player.name}</span>
        <small className="hint">Friend request</small>
      </span>
      <FriendRequestButtons
        name={notice.player.name}
        busy={requests?.busy ?? false}
        onRespond={(action) => void respond(action)}
      />
    </li>
  );
}

/** A failed install, retried from its row, or one waiting for files, reviewed from it. */
function JobNoticeRow({
  notice,
  onReview,
}: {
  notice: JobNotice;
  onReview: (jobKey: string) => void;
}) {
  const launcher = useLauncherActions();
  const { job } = notice;
  const retry = () => {
    if (job.content) launcher.installContent(job.content, job.title, job.projectIcon);
    else if (job.key.startsWith(PACK_JOB_PREFIX)) {
      const install = launcher.packs.store
        .get()
        .packs.find((held) => `${PACK_JOB_PREFIX}${held.id}` === job.key);
      if (install?.state === "failed") launcher.packs.retry(install);
    }
  };
  return (
    <li className="inbox-row" data-kind={notice.kind}>
      <span className="inbox-art">
        <ModArt icon={job.projectIcon ?? null} />
        <span className="inbox-badge" data-kind={notice.kind}>
          <ActionIcon name="alert" />
        </span>
      </span>
      <span className="inbox-copy">
        <span>{notice.text}</span>
        {notice.kind === "failed" && job.message ? (
          <small className="hint">{job.message}</small>
        ) : null}
      </span>
      {notice.kind === "manual" ? (
        <Button onClick={() => onReview(job.key)}>Review files</Button>
      ) : (
        <Button onClick={retry}>Retry</Button>
      )}
    </li>
  );
}
