// Importing files chosen on disk: the file chooser, then a dialog that copies them in one by
// one, so a failure leaves the files not yet copied in the list to try again.
import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { ContentKind } from "../../bridge/records";
import { openFiles } from "../../bridge/shell";
import { announceContentChanged } from "../../lib/contentEvents";
import { kindInfo } from "../../lib/contentRows";
import { Button } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { errorToast, showToast } from "../../ui/feedback";

export interface ContentImport {
  paths: string[];
  running: boolean;
  error: string;
  choose: () => Promise<void>;
  run: () => Promise<void>;
  dismiss: () => void;
}

export function useContentImport(
  instanceId: string,
  kind: ContentKind,
  importDisabled: boolean,
): ContentImport {
  const [paths, setPaths] = useState<string[]>([]);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");
  const choosing = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const choose = async () => {
    if (importDisabled || choosing.current || running) return;
    choosing.current = true;
    const info = kindInfo(kind);
    try {
      const chosen = await openFiles({
        title: `Import ${info.noun}`,
        filters: [{ name: info.label, extensions: [info.type] }],
      });
      if (chosen.length > 0) {
        setError("");
        setPaths(chosen);
      }
    } catch (failure) {
      errorToast("Couldn’t choose files", errorText(failure));
    } finally {
      choosing.current = false;
    }
  };
  const run = async () => {
    if (importDisabled || running) return;
    setRunning(true);
    setError("");
    let left = paths;
    try {
      for (const path of paths) {
        await commands.importContent(instanceId, kind, path);
        left = left.slice(1);
        if (mounted.current) setPaths(left);
      }
      if (mounted.current) setPaths([]);
      showToast("Files imported", { type: "success" });
    } catch (failure) {
      if (mounted.current) setError(errorText(failure));
    } finally {
      if (mounted.current) setRunning(false);
      announceContentChanged(instanceId);
    }
  };
  const dismiss = () => {
    setPaths([]);
    setError("");
  };
  return { paths, running, error, choose, run, dismiss };
}

export function ImportContentDialog({
  kind,
  importDisabled,
  task,
}: {
  kind: ContentKind;
  importDisabled: boolean;
  task: ContentImport;
}) {
  return (
    <DialogFrame
      open={task.paths.length > 0}
      title={`Import ${kindInfo(kind).noun}`}
      onClose={() => {
        if (!task.running) task.dismiss();
      }}
    >
      <ul className="import-file-list">
        {task.paths.map((path) => (
          <li key={path}>{path.split(/[\\/]/).pop()}</li>
        ))}
      </ul>
      {kind === "mod" ? (
        <p className="hint">
          Choose mods for this instance’s Minecraft version and loader. Install their required
          dependencies separately.
        </p>
      ) : null}
      {task.error ? (
        <p role="alert" className="error">
          {task.error}
        </p>
      ) : null}
      <div className="actions">
        <Button disabled={task.running} onClick={task.dismiss}>
          Cancel
        </Button>
        <Button
          variant="primary"
          disabled={importDisabled || task.running}
          onClick={() => void task.run()}
        >
          {task.running ? "Importing…" : "Import files"}
        </Button>
      </div>
    </DialogFrame>
  );
}
