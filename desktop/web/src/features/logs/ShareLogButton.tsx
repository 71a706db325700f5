// The share button of the logs panel: uploads the shown log to a public paste service and
// hands back the link to copy.
import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import { Button, IconButton, TextField } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";

/** Keyed by its log: a new source or session starts it afresh and drops a running upload. */
export function ShareLogButton({
  instanceId,
  source,
  session,
  disabled,
}: {
  instanceId: string;
  source: string;
  session: number;
  disabled: boolean;
}) {
  const [uploading, setUploading] = useState(false);
  const [link, setLink] = useState("");
  const [error, setError] = useState("");
  const [copied, setCopied] = useState(false);
  const [open, setOpen] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, []);
  const share = async () => {
    setLink("");
    setCopied(false);
    setError("");
    setUploading(true);
    const logSource = source ? { saved: { name: source } } : { live: { session } };
    try {
      const shared = await commands.shareLog(instanceId, logSource);
      if (alive.current) setLink(shared);
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    } finally {
      if (alive.current) {
        setUploading(false);
        setOpen(true);
      }
    }
  };
  return (
    <>
      <Tooltip content="Uploads the log to mclo.gs, a public log-paste service">
        <Button aria-busy={uploading} disabled={disabled || uploading} onClick={() => void share()}>
          <ActionIcon name="share" />
          {uploading ? "Sharing…" : "Share log"}
        </Button>
      </Tooltip>
      <DialogFrame
        open={open}
        title={link ? "Log shared" : "Couldn’t share log"}
        onClose={() => setOpen(false)}
      >
        {!link ? (
          <>
            <p className="error" role="alert">
              {error}
            </p>
            <div className="actions">
              <Button onClick={() => setOpen(false)}>Close</Button>
              <Button
                variant="primary"
                onClick={() => {
                  setOpen(false);
                  void share();
                }}
              >
                Retry
              </Button>
            </div>
          </>
        ) : (
          <div className="share-link-row">
            <TextField
              label="Share link"
              readOnly
              value={link}
              onFocus={(event) => event.currentTarget.select()}
            />
            <Tooltip content={copied ? "Copied" : "Copy link"}>
              <IconButton
                aria-label={copied ? "Copied" : "Copy link"}
                onClick={() =>
                  navigator.clipboard.writeText(link).then(
                    () => setCopied(true),
                    () => setError("Select the link and copy it manually."),
                  )
                }
              >
                <ActionIcon name={copied ? "check" : "copy"} />
              </IconButton>
            </Tooltip>
            <span className="sr-only" role="status">
              {copied ? "Link copied" : ""}
            </span>
            {error ? (
              <p className="error" role="alert">
                {error}
              </p>
            ) : null}
          </div>
        )}
      </DialogFrame>
    </>
  );
}
