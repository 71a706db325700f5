// The dialog that adds a skin from a PNG or a player's name, renames one or changes its arm
// model, or replaces its picture.
import { useEffect, useRef, useState, type ChangeEvent, type FormEvent } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { AccountView, SkinModel } from "../../bridge/records";
import { skinNameFromFile } from "../../lib/skinPng";
import { Button, TextField } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { DialogFrame } from "../../ui/dialogs";
import {
  fetchSkinPng,
  readSkinPng,
  saveSkin,
  type SavedSkin,
  type SkinUpload,
} from "./skinLibrary";
import { dataUrlBytes, isLegacyPng } from "./wardrobeRules";

export type FormMode =
  { kind: "add" } | { kind: "edit"; skin: SavedSkin } | { kind: "replace"; skin: SavedSkin };
type ModelChoice = "auto" | SkinModel;

const LEGACY_SLIM = "This legacy skin supports only the Classic model.";

/** Saves what the form holds: an edit of a saved skin, an uploaded PNG, or a player's skin. */
async function saveFromForm(
  current: FormMode,
  { name, model, upload }: { name: string; model: ModelChoice; upload: SkinUpload | undefined },
): Promise<SavedSkin> {
  const text = name.trim();
  if (current.kind === "edit") {
    const skin = current.skin;
    return saveSkin(
      text,
      model === "slim" ? "slim" : "classic",
      skin.url,
      dataUrlBytes(skin.url),
      skin,
    );
  }
  const previous = current.kind === "replace" ? current.skin : undefined;
  if (upload) {
    const chosenModel = model === "slim" ? "slim" : "classic";
    return saveSkin(previous?.name ?? text, chosenModel, upload.url, upload.bytes, previous);
  }
  const reference = await commands.lookupSkin(text);
  const png = await fetchSkinPng(reference, text);
  if (png.legacy && model === "slim") throw new Error(LEGACY_SLIM);
  const chosenModel = model === "auto" ? reference.model : model;
  return saveSkin(previous?.name ?? text, chosenModel, png.url, png.bytes, previous);
}

export function SkinForm({
  mode,
  profile,
  onClose,
  onSaved,
}: {
  mode: FormMode | undefined;
  profile: AccountView | undefined;
  onClose: () => void;
  onSaved: (mode: FormMode, record: SavedSkin) => void;
}) {
  const [upload, setUpload] = useState<SkinUpload | undefined>();
  const [name, setName] = useState("");
  const [model, setModel] = useState<ModelChoice>("auto");
  const [legacyLock, setLegacyLock] = useState(false);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const request = useRef(0);
  const file = useRef<HTMLInputElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const [shownMode, setShownMode] = useState(mode);

  if (mode && mode !== shownMode) {
    setShownMode(mode);
    setError("");
    setUpload(undefined);
    setBusy(false);
    const edited = mode.kind === "edit" ? mode.skin : undefined;
    setLegacyLock(edited ? isLegacyPng(edited.url) : false);
    setModel(edited ? edited.model : "auto");
    setName(edited ? edited.name : "");
  }
  useEffect(() => () => void (request.current += 1), []);
  const current = mode ?? shownMode;
  if (!current) return null;

  const close = () => {
    request.current += 1;
    setBusy(false);
    onClose();
  };
  const replaced = current.kind === "replace" ? current.skin : undefined;
  const usernameField = !upload && current.kind !== "edit";
  const fieldShown = !(upload && current.kind === "replace");
  const canSubmit = name.trim() !== "" || (current.kind === "replace" && upload !== undefined);

  const choose = async (event: ChangeEvent<HTMLInputElement>) => {
    const chosen = event.target.files?.[0];
    event.target.value = "";
    if (!chosen) return;
    const number = ++request.current;
    setBusy(true);
    setError("");
    try {
      const read = await readSkinPng(chosen);
      if (number !== request.current) return;
      setUpload(read);
      setName(skinNameFromFile(read.name));
      setLegacyLock(read.legacy);
      const resolved =
        model === "auto" ? (replaced?.model ?? profile?.skin?.model ?? "classic") : model;
      setModel(read.legacy ? "classic" : resolved);
    } catch (failure) {
      if (number === request.current)
        setError(
          failure instanceof Error && failure.message
            ? failure.message
            : "Choose a valid skin PNG.",
        );
    } finally {
      if (number === request.current) setBusy(false);
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit || busy) return;
    const number = ++request.current;
    setBusy(true);
    setError("");
    try {
      const record = await saveFromForm(current, { name, model, upload });
      if (number !== request.current) return;
      onSaved(current, record);
      close();
    } catch (failure) {
      if (number !== request.current) return;
      setError(errorText(failure));
      setBusy(false);
    }
  };

  const title =
    current.kind === "add"
      ? "Add skin"
      : current.kind === "edit"
        ? "Edit skin"
        : `Replace ${current.skin.name}`;
  const modelOptions = [
    ...(usernameField ? [{ value: "auto", label: "Use player’s model" }] : []),
    { value: "classic", label: "Classic" },
    { value: "slim", label: "Slim" },
  ];
  return (
    <DialogFrame
      open={mode !== undefined}
      title={title}
      onClose={close}
      onClosed={() => setShownMode(undefined)}
      initialFocus={field}
      className="skin-form-dialog"
    >
      <form className="skin-form" onSubmit={(event) => void submit(event)}>
        {current.kind !== "edit" ? (
          <div className="skin-form-file">
            <input
              ref={file}
              type="file"
              accept=".png,image/png"
              hidden
              onChange={(event) => void choose(event)}
            />
            <Button disabled={busy} onClick={() => file.current?.click()}>
              {upload ? (replaced ? upload.name : "Choose another PNG…") : "Choose PNG…"}
            </Button>
            {upload ? (
              <Button
                variant="text"
                disabled={busy}
                onClick={() => {
                  setUpload(undefined);
                  setName("");
                  setModel("auto");
                  setLegacyLock(false);
                  setError("");
                }}
              >
                Use username instead
              </Button>
            ) : null}
          </div>
        ) : null}
        {fieldShown ? (
          <TextField
            ref={field}
            label={usernameField ? "Or enter a Java username" : "Skin name"}
            maxLength={usernameField ? 16 : 64}
            required
            disabled={busy}
            value={name}
            error={error || undefined}
            onChange={(event) => {
              setName(event.target.value);
              setError("");
            }}
          />
        ) : error ? (
          <p className="error" role="alert">
            {error}
          </p>
        ) : null}
        <Select
          label="Arm model"
          showLabel
          value={!usernameField && model === "auto" ? "classic" : model}
          options={modelOptions}
          disabled={legacyLock || busy}
          onValueChange={(value) => setModel(value as ModelChoice)}
        />
        {legacyLock ? (
          <p className="settings-note">Legacy 64 × 32 skins support only Classic arms.</p>
        ) : null}
        <div className="actions">
          <Button variant="primary" type="submit" disabled={busy || !canSubmit}>
            {current.kind === "replace"
              ? "Replace skin"
              : current.kind === "edit"
                ? "Save changes"
                : "Add skin"}
          </Button>
        </div>
      </form>
    </DialogFrame>
  );
}
