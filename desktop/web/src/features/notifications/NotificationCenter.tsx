// The two toolbar controls that keep the player informed: the downloads popup with every
// unfinished modpack install, and the notification center with what needs attention, which
// previews each new notice on its button for a few seconds.
import { Popover } from "@base-ui/react/popover";
import { Link } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState, type ComponentProps } from "react";
import {
  packProgressBar,
  packProgressPercent,
  packStatusLabel,
  packTransferRate,
  type PackInstall,
} from "../../lib/packInstalls";
import {
  nextQueue,
  noticesOf,
  PREVIEW_MS,
  type Notice,
  type PreviewQueue,
} from "../../lib/notices";
import { PACK_JOB_PREFIX } from "../../store/launcher";
import { useLauncher, useLauncherActions, usePackInstalls, useSocial } from "../../store/provider";
import { errorText } from "../../bridge/errors";
import { Button } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { CrossfadeText, EmptyState, ProgressBar } from "../../ui/display";
import { errorToast } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { ModArt } from "../content/artwork";
import { FriendRequestButtons, PlayerHead } from "../friends/PlayerHead";
import { ManualFilesList, PackActionButton } from "./installPieces";

const unfinished = (packs: readonly PackInstall[]) =>
  packs.filter((install) => install.state !== "done");

function stateWord(install: PackInstall): string | undefined {
  if (install.state === "failed") return "Failed";
  if (install.state === "paused") return "Paused";
  if (install.progress.waiting_for_files) return "Needs files";
  if (install.pauseRequested) return "Pausing…";
  return undefined;
}

/** The featured install: the one last run or paused, else the first working one, else the first. */
export function featuredInstall(
  packs: readonly PackInstall[],
  featuredId: string | undefined,
): PackInstall | undefined {
  const open = unfinished(packs);
  return (
    open.find((install) => install.id === featuredId) ??
    open.find((install) => install.state === "working") ??
    open[0]
  );
}

export function DownloadsPopup() {
  const packs = usePackInstalls((state) => state.packs);
  const featuredId = usePackInstalls((state) => state.featuredId);
  const [open, setOpen] = useState(false);
  const list = unfinished(packs);
  const featured = featuredInstall(packs, featuredId);
  if (!featured) return null;
  const word = stateWord(featured);
  const percent = packProgressPercent(featured);
  const detail = [word, `${percent}%`].filter(Boolean).join(" · ");
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger
        className="pack-download-trigger"
        aria-label={`Downloads, ${list.length} pending. ${featured.title}, ${detail}`}
      >
        <span className="pack-download-caption" aria-hidden="true">
          <span className="pack-download-title">
            <CrossfadeText value={featured.title} />
            {list.length > 1 ? (
              <span className="pack-download-count">
                <CrossfadeText value={`+${list.length - 1}`} />
              </span>
            ) : null}
          </span>
          <span className="pack-download-detail">
            {word ? (
              <>
                <CrossfadeText value={word} />
                <span aria-hidden="true"> · </span>
              </>
            ) : null}
            {percent}%
          </span>
        </span>
        <ProgressBar
          meter={{ value: percent, max: 100, label: `${percent}% installed` }}
          paused={featured.state !== "working"}
        />
      </Popover.Trigger>
      <Popover.Portal>
        <ToolbarPositioner>
          <Popover.Popup className="notification-popup pack-download-popup">
            <Popover.Title className="notification-title">Downloads</Popover.Title>
            {list.map((install) => {
              const meter = packProgressBar(install);
              const rate = packTransferRate(install);
              return (
                <section key={install.id} className="pack-download-row">
                  <div className="pack-download-row-heading">
                    <Link
                      to="/instances/$instanceId"
                      params={{ instanceId: install.id }}
                      onClick={() => setOpen(false)}
                    >
                      {install.title}
                    </Link>
                    <PackActionButton install={install} />
                  </div>
                  <small className="hint">
                    {install.state === "failed" ? "Installation failed" : packStatusLabel(install)}
                  </small>
                  <ProgressBar meter={meter} paused={install.state !== "working"} />
                  {meter || rate ? (
                    <div className="pack-download-numbers hint">
                      <span>{[meter?.label, rate?.speed].filter(Boolean).join(" · ")}</span>
                      <span>{rate?.left}</span>
                    </div>
                  ) : null}
                </section>
              );
            })}
            <Link to="/activity" className="inbox-activity-link" onClick={() => setOpen(false)}>
              View all activity
              <ActionIcon name="forward" />
            </Link>
          </Popover.Popup>
        </ToolbarPositioner>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** Where the toolbar's popups open: under their button, lined up with its end. */
function ToolbarPositioner(props: ComponentProps<typeof Popover.Positioner>) {
  return (
    <Popover.Positioner
      className="notification-positioner"
      side="bottom"
      align="end"
      sideOffset={8}
      collisionPadding={8}
      {...props}
    />
  );
}

/** The preview queue of the notification button, moving on every 5.5 s. */
function usePreview(notices: readonly Notice[], suppressed: boolean): Notice | undefined {
  const keys = useMemo(() => notices.map((notice) => notice.key), [notices]);
  const [queue, setQueue] = useState<PreviewQueue>(() => ({ seen: keys, waiting: [] }));
  const [heldKeys, setHeldKeys] = useState<{ keys: readonly string[]; suppressed: boolean }>({
    keys,
    suppressed,
  });
  if (heldKeys.keys.join("\n") !== keys.join("\n") || heldKeys.suppressed !== suppressed) {
    setHeldKeys({ keys, suppressed });
    setQueue((held) => nextQueue(held, keys, suppressed));
  }
  const first = queue.waiting[0];
  useEffect(() => {
    if (first === undefined) return;
    const timer = setTimeout(
      () => setQueue((held) => ({ ...held, waiting: held.waiting.slice(1) })),
      PREVIEW_MS,
    );
    return () => clearTimeout(timer);
  }, [first, queue.waiting.length]);
  return notices.find((notice) => notice.key === first);
}

/** The friend requests of the social client, and its way to answer them. */
export interface FriendRequests {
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
  const respond = (type: "accept" | "decline", player: string) =>
    social
      ?.change({ type, player })
      .catch((failure: unknown) =>
        errorToast("Couldn’t respond to friend request", errorText(failure)),
      );
  const suppressed = open || unfinished(packs).length > 0;
  const previewed = usePreview(notices, suppressed);
  const [lastText, setLastText] = useState("");
  if (previewed && previewed.text !== lastText) setLastText(previewed.text);
  const expanded = previewed !== undefined && !open;
  const retry = (notice: Notice) => {
    if (notice.kind === "friend") return;
    const job = notice.job;
    if (job.content) launcher.installContent(job.content, job.title, job.projectIcon);
    else if (job.key.startsWith(PACK_JOB_PREFIX)) {
      const install = launcher.packs.store
        .get()
        .packs.find((held) => `${PACK_JOB_PREFIX}${held.id}` === job.key);
      if (install?.state === "failed") launcher.packs.retry(install);
    }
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
            <CrossfadeText value={expanded ? previewed.text : lastText} />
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
                      <li key={notice.key} className="inbox-row" data-kind="friend">
                        <PlayerHead id={notice.player.id} />
                        <span className="inbox-copy">
                          <span>{notice.player.name}</span>
                          <small className="hint">Friend request</small>
                        </span>
                        <FriendRequestButtons
                          name={notice.player.name}
                          busy={social?.busy ?? false}
                          onRespond={(action) => void respond(action, notice.player.id)}
                        />
                      </li>
                    ) : (
                      <li key={notice.key} className="inbox-row" data-kind={notice.kind}>
                        <span className="inbox-art">
                          <ModArt icon={notice.job.projectIcon ?? null} />
                          <span className="inbox-badge" data-kind={notice.kind}>
                            <ActionIcon name="alert" />
                          </span>
                        </span>
                        <span className="inbox-copy">
                          <span>{notice.text}</span>
                          {notice.kind === "failed" && notice.job.message ? (
                            <small className="hint">{notice.job.message}</small>
                          ) : null}
                        </span>
                        {notice.kind === "manual" ? (
                          <Button
                            onClick={() => {
                              reviewAfterClose.current = notice.job.key;
                              setOpen(false);
                            }}
                          >
                            Review files
                          </Button>
                        ) : (
                          <Button onClick={() => retry(notice)}>Retry</Button>
                        )}
                      </li>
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

export function RequiredFilesDialog() {
  const launcher = useLauncherActions();
  // Selectors read the store alone: a selector is not re-read when only its closure changes.
  const reviewKey = useLauncher((data) => data.reviewKey);
  const job = useLauncher((data) => data.jobs.find((held) => held.key === data.reviewKey));
  const packs = usePackInstalls((state) => state.packs);
  const install =
    job && !job.content
      ? packs.find(
          (held) => held.state === "working" && `${PACK_JOB_PREFIX}${held.id}` === reviewKey,
        )
      : undefined;
  const files = job?.manualFiles ?? install?.progress.manual_files ?? [];
  const open = job !== undefined && files.some((file) => !file.verified);
  useEffect(() => {
    if (reviewKey !== undefined && job !== undefined && !open) launcher.setReviewKey(undefined);
  }, [reviewKey, job, open, launcher]);
  const onImported = (id: string) => {
    if (!job?.content) return;
    const last = files.filter((file) => !file.verified).every((file) => file.id === id);
    launcher.markFileImported(job.key, id);
    if (last) launcher.installContent(job.content, job.title, job.projectIcon);
  };
  return (
    <DialogFrame
      open={open}
      title={job ? `Required files for ${job.title}` : "Required files"}
      onClose={() => launcher.setReviewKey(undefined)}
    >
      <ManualFilesList files={files} onImported={onImported} watching={!job?.content} />
    </DialogFrame>
  );
}
