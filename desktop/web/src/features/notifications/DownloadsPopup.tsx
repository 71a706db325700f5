// The downloads popup of the toolbar: every unfinished modpack install, the featured one on its
// button.
import { Popover } from "@base-ui/react/popover";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import {
  packPercentMeter,
  packProgressBar,
  packStateText,
  packTransferRate,
  unfinishedInstalls,
  type PackInstall,
} from "../../lib/packInstalls";
import { usePackInstalls } from "../../store/provider";
import { CrossfadeText, ProgressBar } from "../../ui/display";
import { ActionIcon } from "../../ui/icons";
import { PackActionButton } from "./installPieces";
import { ToolbarPositioner } from "./ToolbarPositioner";

function stateWord(install: PackInstall): string | undefined {
  if (install.state === "failed") return "Failed";
  if (install.state === "paused") return "Paused";
  if (install.progress.waiting_for_files) return "Needs files";
  if (install.pauseRequested) return "Pausing…";
  return undefined;
}

/** The featured install: the one last run or paused, else the first working one, else the first. */
function featuredInstall(
  packs: readonly PackInstall[],
  featuredId: string | undefined,
): PackInstall | undefined {
  const open = unfinishedInstalls(packs);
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
  const list = unfinishedInstalls(packs);
  const featured = featuredInstall(packs, featuredId);
  if (!featured) return null;
  const word = stateWord(featured);
  const meter = packPercentMeter(featured);
  const detail = [word, `${meter.value}%`].filter(Boolean).join(" · ");
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger
        className="pack-download-trigger"
        aria-label={`Downloads, ${list.length} pending. ${featured.title}, ${detail}`}
      >
        <span className="pack-download-caption" aria-hidden="true">
          <span className="pack-download-title">
            <CrossfadeText value={featured.title} truncate />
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
            {meter.value}%
          </span>
        </span>
        <ProgressBar meter={meter} paused={featured.state !== "working"} />
      </Popover.Trigger>
      <Popover.Portal>
        <ToolbarPositioner>
          <Popover.Popup className="notification-popup pack-download-popup">
            <Popover.Title className="notification-title">Downloads</Popover.Title>
            {list.map((install) => (
              <DownloadRow key={install.id} install={install} onOpen={() => setOpen(false)} />
            ))}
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

/** One unfinished install: its page, its pause or resume, its state and progress. */
function DownloadRow({ install, onOpen }: { install: PackInstall; onOpen: () => void }) {
  const meter = packProgressBar(install);
  const rate = packTransferRate(install);
  return (
    <section className="pack-download-row">
      <div className="pack-download-row-heading">
        <Link to="/instances/$instanceId" params={{ instanceId: install.id }} onClick={onOpen}>
          {install.title}
        </Link>
        <PackActionButton install={install} />
      </div>
      <small className="hint">{packStateText(install)}</small>
      <ProgressBar meter={meter} paused={install.state !== "working"} />
      {meter || rate ? (
        <div className="pack-download-numbers hint">
          <span>{[meter?.label, rate?.speed].filter(Boolean).join(" · ")}</span>
          <span>{rate?.left}</span>
        </div>
      ) : null}
    </section>
  );
}
