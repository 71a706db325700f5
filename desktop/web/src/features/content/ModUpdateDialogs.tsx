// Moving installed mods to other versions: the dialog that updates several at once, the one that
// changes one mod's version, and the frame both share, which previews the selection, collects
// files that must be downloaded in a browser and applies it in one step.
import { useEffect, useState, type ReactNode } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type {
  ContentDetails,
  ModUpdate,
  UpdatePreview,
  UpdateSelection,
  VersionChoices,
} from "../../bridge/records";
import { versionChoiceLabel, versionHighlight } from "../../lib/modUpdates";
import { Button } from "../../ui/controls";
import { Checkbox, Select } from "../../ui/choices";
import { DialogFrame } from "../../ui/dialogs";
import { Disclosure, showToast, useDelayedFlag } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { ReleaseTypeTag } from "../../ui/tags";
import { ManualFilesList } from "../notifications/installPieces";
import { DependencyArtworkList, ModArt, type ArtworkItem } from "./artwork";
import { announceContentChanged } from "../../lib/contentEvents";

const PREVIEW_DELAY_MS = 100;

export function UpdateApplyDialog({
  instanceId,
  selection,
  title,
  open,
  disabled,
  actionLabel,
  successText,
  onClose,
  children,
}: {
  instanceId: string;
  selection: UpdateSelection[];
  title: string;
  open: boolean;
  disabled: boolean;
  actionLabel: string;
  successText: string;
  onClose: () => void;
  /** The dialog's choices, given whether the selection is being applied: they hold still then. */
  children: (applying: boolean) => ReactNode;
}) {
  const selectionKey = JSON.stringify(selection);
  const [preview, setPreview] = useState<{ key: string; value: UpdatePreview }>();
  const [error, setError] = useState<{ key: string; text: string }>();
  const [retries, setRetries] = useState(0);
  const [applying, setApplying] = useState(false);
  const [imported, setImported] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    if (!open || selection.length === 0) return;
    let alive = true;
    const timer = setTimeout(() => {
      commands.previewModUpdates(instanceId, JSON.parse(selectionKey) as UpdateSelection[]).then(
        (value) => {
          if (!alive) return;
          setPreview({ key: selectionKey, value });
          setError(undefined);
        },
        (failure: unknown) => alive && setError({ key: selectionKey, text: errorText(failure) }),
      );
    }, PREVIEW_DELAY_MS);
    return () => {
      alive = false;
      clearTimeout(timer);
    };
    // `selection` is compared by its JSON text.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, instanceId, selectionKey, retries]);
  const current = preview?.key === selectionKey ? preview.value : undefined;
  const shownError = error?.key === selectionKey ? error.text : "";
  const checking = selection.length > 0 && !current && !shownError;
  const showChecking = useDelayedFlag(open && checking);
  const manual = (current?.manual ?? []).map((file) =>
    imported.has(file.id) ? { ...file, verified: true } : file,
  );
  const ready =
    current !== undefined && manual.every((file) => file.verified) && !applying && !disabled;
  const apply = async () => {
    if (!ready || !current) return;
    setApplying(true);
    setError(undefined);
    try {
      await commands.applyModUpdates(
        instanceId,
        selection,
        current.dependencies.map((dependency) => dependency.id),
      );
      announceContentChanged(instanceId);
      showToast(successText, { type: "success" });
      onClose();
    } catch (failure) {
      setError({ key: selectionKey, text: errorText(failure) });
    } finally {
      setApplying(false);
    }
  };
  const dependencies = current?.dependencies ?? [];
  return (
    <DialogFrame
      open={open}
      title={title}
      className="mod-update-dialog"
      onClose={() => !applying && onClose()}
    >
      <div className="pack-version-fields mod-version-fields">
        {children(applying)}
        {showChecking ? (
          <p className="hint" role="status">
            Checking dependencies…
          </p>
        ) : null}
        {shownError ? (
          <p role="alert" className="error">
            {shownError}{" "}
            <Button
              variant="text"
              onClick={() => {
                setError(undefined);
                setRetries((count) => count + 1);
              }}
            >
              Retry
            </Button>
          </p>
        ) : null}
        <ManualFilesList
          files={manual}
          onImported={(id) => setImported((held) => new Set([...held, id]))}
        />
        {dependencies.length > 0 ? (
          <Disclosure title={`Required dependencies (${dependencies.length})`}>
            <DependencyArtworkList instanceId={instanceId} kind="mod" dependencies={dependencies} />
          </Disclosure>
        ) : null}
      </div>
      <div className="actions">
        <Button disabled={applying} onClick={onClose}>
          Cancel
        </Button>
        <Button
          variant="primary"
          disabled={!ready}
          aria-busy={checking || applying ? "true" : undefined}
          onClick={() => void apply()}
        >
          {applying ? "Applying…" : actionLabel}
        </Button>
      </div>
    </DialogFrame>
  );
}

export function VersionChangeHighlight({
  installed,
  target,
}: {
  installed?: string | null;
  target: string;
}) {
  return (
    <span className="mod-version-target">
      {versionHighlight(installed, target).map((part, index) =>
        part.changed ? (
          <strong key={index} className="mod-version-number-change">
            {part.text}
          </strong>
        ) : (
          <span key={index}>{part.text}</span>
        ),
      )}
    </span>
  );
}

export interface UpdateRowInfo {
  name: string;
  artwork?: ArtworkItem;
  icon?: string | null;
}

export function ModUpdatesDialog({
  instanceId,
  updates,
  disabled,
  rowInfo,
  open,
  onClose,
}: {
  instanceId: string;
  updates: readonly ModUpdate[];
  disabled: boolean;
  rowInfo: (filename: string) => UpdateRowInfo;
  open: boolean;
  onClose: () => void;
}) {
  const [ticked, setTicked] = useState<ReadonlySet<string>>(
    () => new Set(updates.map((update) => update.filename)),
  );
  const [targets, setTargets] = useState<Record<string, string>>(() =>
    Object.fromEntries(updates.map((update) => [update.filename, update.to])),
  );
  const chosen = updates.filter((update) => ticked.has(update.filename));
  const selection = chosen.map((update) => ({
    filename: update.filename,
    from: update.from,
    to: targets[update.filename] ?? update.to,
  }));
  const label =
    chosen.length === updates.length
      ? "Update all"
      : chosen.length > 0
        ? `Update selected (${chosen.length})`
        : "Update selected";
  return (
    <UpdateApplyDialog
      instanceId={instanceId}
      selection={selection}
      title="Mod updates"
      open={open}
      disabled={disabled || selection.length === 0}
      actionLabel={label}
      successText={selection.length === 1 ? "Mod updated" : `${selection.length} mods updated`}
      onClose={onClose}
    >
      {(applying) => (
        <div className="mod-update-list">
          <div className="mod-update-header" aria-hidden="true">
            <span>Mod</span>
            <span>Current version</span>
            <span>New version</span>
          </div>
          {updates.map((update) => {
            const info = rowInfo(update.filename);
            const target = update.versions.find(
              (option) => option.id === (targets[update.filename] ?? update.to),
            );
            const on = ticked.has(update.filename);
            return (
              <div key={update.filename} className="mod-update-row">
                <Checkbox
                  aria-label={`Update ${info.name}`}
                  checked={on}
                  disabled={disabled || applying}
                  onCheckedChange={(checked) =>
                    setTicked((held) => {
                      const next = new Set(held);
                      if (checked) next.add(update.filename);
                      else next.delete(update.filename);
                      return next;
                    })
                  }
                />
                <ModArt icon={info.icon} />
                <span className="mod-update-name">{info.name}</span>
                <span className="mod-update-current hint">{update.current}</span>
                <span aria-hidden="true">→</span>
                {update.versions.length <= 1 ? (
                  <span className="mod-update-target">
                    <VersionChangeHighlight
                      installed={update.current}
                      target={target?.label ?? update.available ?? ""}
                    />
                    <ReleaseTypeTag type={target?.version_type ?? null} />
                  </span>
                ) : (
                  <Select
                    label={`Target version for ${info.name}`}
                    value={targets[update.filename] ?? update.to}
                    disabled={!on || disabled || applying}
                    options={update.versions.map((option) => ({
                      value: option.id,
                      label: `${option.label} · ${option.version_type ?? "release"}`,
                      content: (
                        <span className="mod-update-target">
                          <VersionChangeHighlight
                            installed={update.current}
                            target={option.label}
                          />
                          <ReleaseTypeTag type={option.version_type ?? null} />
                        </span>
                      ),
                    }))}
                    onValueChange={(value) =>
                      setTargets((held) => ({ ...held, [update.filename]: value }))
                    }
                  />
                )}
              </div>
            );
          })}
        </div>
      )}
    </UpdateApplyDialog>
  );
}

const shownModName = (filename: string, details?: ContentDetails) =>
  details?.name || filename.replace(/\.jar(\.disabled)?$/i, "");

export function ChangeModVersionDialog({
  instanceId,
  filename,
  details,
  icon,
  disabled,
  open,
  onClose,
}: {
  instanceId: string;
  filename: string;
  details?: ContentDetails;
  icon?: string | null;
  disabled: boolean;
  open: boolean;
  onClose: () => void;
}) {
  const [choices, setChoices] = useState<VersionChoices>();
  const [error, setError] = useState("");
  const [chosen, setChosen] = useState("");
  const [retries, setRetries] = useState(0);
  useEffect(() => {
    if (!open) return;
    let alive = true;
    setChoices(undefined);
    setError("");
    commands.installedModVersions(instanceId, filename).then(
      (answer) => {
        if (!alive) return;
        setChoices(answer);
        setChosen(answer.recommended ?? answer.installed.id);
      },
      (failure: unknown) => alive && setError(errorText(failure)),
    );
    return () => {
      alive = false;
    };
  }, [open, instanceId, filename, retries]);
  const installed = choices?.installed;
  const selection =
    installed && chosen && chosen !== installed.id
      ? [{ filename, from: installed.id, to: chosen }]
      : [];
  const name = shownModName(filename, details);
  const installedText = details?.version || installed?.version_number || installed?.name || "";
  const options = choices
    ? [choices.installed, ...choices.versions].map((version) => ({
        value: version.id,
        label: versionChoiceLabel(version),
        content: (
          <span className="mod-version-option">
            {versionChoiceLabel(version)}
            {version.id === choices.installed.id ? (
              <span className="mod-version-installed" title="Currently installed">
                <ActionIcon name="check" />
              </span>
            ) : null}
          </span>
        ),
      }))
    : [];
  return (
    <UpdateApplyDialog
      instanceId={instanceId}
      selection={selection}
      title="Change mod version"
      open={open}
      disabled={disabled || selection.length === 0}
      actionLabel="Change version"
      successText={details?.name ? `${details.name} version changed` : "Mod version changed"}
      onClose={onClose}
    >
      {(applying) => (
        <>
          <div className="mod-version-heading">
            <ModArt icon={icon} />
            <span>
              <strong>{name}</strong>
              {installedText ? <span className="hint"> Installed {installedText}</span> : null}
            </span>
          </div>
          <Select
            label="Version"
            showLabel
            value={chosen}
            options={options}
            disabled={!choices || disabled || applying}
            placeholder={error ? "Versions unavailable" : "Loading versions…"}
            onValueChange={setChosen}
          />
          {error ? (
            <p role="alert" className="error">
              {error}{" "}
              <Button variant="text" onClick={() => setRetries((count) => count + 1)}>
                Retry
              </Button>
            </p>
          ) : null}
          {choices && choices.versions.length === 0 ? (
            <p className="hint">No other compatible versions available.</p>
          ) : null}
        </>
      )}
    </UpdateApplyDialog>
  );
}
