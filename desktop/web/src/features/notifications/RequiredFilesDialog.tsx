import { useEffect } from "react";
import { PACK_JOB_PREFIX } from "../../store/launcher";
import { useLauncher, useLauncherActions, usePackInstalls } from "../../store/provider";
import { DialogFrame } from "../../ui/dialogs";
import { ManualFilesList } from "./installPieces";

/** The files an install waits for, while the player reviews them. */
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
