// Deleting a screenshot: it is asked about first, then moved to the system trash. A failure
// stays in the dialog so that the player can try again.
import { useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { GalleryShot } from "../../lib/screenshots";

export function useShotDeletion(afterDelete: (shot: GalleryShot) => void) {
  const [deleting, setDeleting] = useState<GalleryShot | undefined>();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const ask = (shot: GalleryShot) => {
    if (open) return;
    setDeleting(shot);
    setError("");
    setOpen(true);
  };
  const confirm = async () => {
    if (!deleting || busy) return;
    setBusy(true);
    try {
      await commands.deleteScreenshot(deleting);
      afterDelete(deleting);
      setOpen(false);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  return { deleting, open, busy, error, ask, confirm, cancel: () => setOpen(false) };
}
