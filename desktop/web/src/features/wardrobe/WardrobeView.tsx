// The wardrobe: the player in 3D with the skin and cape they wear, previews of saved skins and
// owned capes, applying them to the account, and the library's add, edit, replace, download
// and delete.
import { Menu } from "@base-ui/react/menu";
import { useEffect, useRef, useState, type ChangeEvent, type FormEvent } from "react";
import "./wardrobe.css";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { AccountView, SkinModel } from "../../bridge/records";
import { skinNameFromFile } from "../../lib/skinPng";
import { useAuth, useLauncherActions, useShownProfile } from "../../store/provider";
import { Button, IconButton, Select, TextField } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { EmptyState } from "../../ui/display";
import { Tooltip, errorToast, showToast } from "../../ui/feedback";
import { ActionIcon, AssetIcon } from "../../ui/icons";
import { MenuPanel } from "../../ui/menus";
import { Nameplate } from "../account/Nameplate";
import { SkinThumbnail, SkinViewer, ThumbnailStudio } from "../skins/SkinViewer";
import {
  LIBRARY_CHANGED,
  fetchSkinPng,
  listSavedSkins,
  readImportedTextures,
  readSkinPng,
  rememberEquippedTexture,
  removeSavedSkin,
  saveSkin,
  textureKey,
  type SavedSkin,
  type SkinUpload,
} from "./skinLibrary";
import {
  addToList,
  dataUrlBytes,
  isLegacyPng,
  replaceInList,
  selectionAfterEdit,
  wardrobeState,
  type CapeChoice,
} from "./wardrobeRules";

type FormMode =
  { kind: "add" } | { kind: "edit"; skin: SavedSkin } | { kind: "replace"; skin: SavedSkin };
type ModelChoice = "auto" | SkinModel;

function useSkinLibrary() {
  const [library, setLibrary] = useState<SavedSkin[]>([]);
  const [imported, setImported] = useState<ReadonlyMap<string, string>>(new Map());
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let latest = 0;
    let live = true;
    const read = () => {
      const number = ++latest;
      Promise.all([listSavedSkins(), readImportedTextures()]).then(
        ([skins, textures]) => {
          if (!live || number !== latest) return;
          setLibrary(skins);
          setImported(textures);
          setFailed(false);
        },
        () => live && number === latest && setFailed(true),
      );
    };
    read();
    window.addEventListener(LIBRARY_CHANGED, read);
    return () => {
      live = false;
      window.removeEventListener(LIBRARY_CHANGED, read);
    };
  }, []);
  return { library, setLibrary, imported, setImported, failed, setFailed };
}

export function WardrobeView() {
  const launcher = useLauncherActions();
  const auth = launcher.auth;
  const profile = useShownProfile();
  const { signedIn, busy, restoring } = useAuth((data) => ({
    signedIn: data.session?.account?.uuid,
    busy: data.running !== undefined,
    restoring: data.restoring,
  }));
  const { library, setLibrary, imported, setImported, failed, setFailed } = useSkinLibrary();
  const [selected, setSelected] = useState<SavedSkin | undefined>();
  const [cape, setCape] = useState<CapeChoice>(undefined);
  const [form, setForm] = useState<FormMode | undefined>();
  const [studio] = useState(() => new ThumbnailStudio());
  useEffect(() => () => studio.dispose(), [studio]);

  const profileId = profile?.uuid;
  const [heldProfile, setHeldProfile] = useState(profileId);
  if (heldProfile !== profileId) {
    setHeldProfile(profileId);
    setSelected(undefined);
    setCape(undefined);
  }

  const state = wardrobeState({ profile, library, imported, selected, cape });
  const canApply = profile !== undefined && profile.uuid === signedIn && !busy && !restoring;
  const pending = state.pendingSkin !== undefined || state.capePending;

  const apply = async () => {
    if (!canApply || !profile || !pending) return;
    const uuid = profile.uuid;
    const skin = state.pendingSkin;
    if (skin) {
      const answer = await auth.changeAppearance(uuid, {
        kind: "skin",
        model: skin.model,
        png: [...dataUrlBytes(skin.url)],
      });
      if (!answer) return;
      const worn = answer.profile;
      if (worn?.uuid === uuid && worn.skin) {
        const key = textureKey(worn.skin);
        setImported((held) => new Map(held).set(key, skin.id));
        rememberEquippedTexture(worn.skin, skin.id).catch(() => setFailed(true));
      }
      setSelected((held) => (held?.id === skin.id ? undefined : held));
    }
    if (state.capePending) {
      const sent = state.chosenCape;
      const answer = await auth.changeAppearance(uuid, { kind: "cape", id: sent });
      if (!answer) return;
      setCape((held) => (held === sent ? undefined : held));
    }
    showToast("Appearance updated", { type: "success" });
  };

  const remove = async (skin: SavedSkin) => {
    try {
      await removeSavedSkin(skin.id);
      setLibrary((held) => held.filter((entry) => entry.id !== skin.id));
      setSelected((held) => (held?.id === skin.id ? undefined : held));
    } catch (error) {
      errorToast("Couldn’t remove saved skin", errorText(error));
    }
  };
  const download = async (skin: SavedSkin) => {
    try {
      await commands.exportSkinPng(skin.name, [...dataUrlBytes(skin.url)], skin.model);
    } catch (error) {
      errorToast("Couldn’t download skin", errorText(error));
    }
  };

  const shownId = state.pendingSkin?.id ?? state.equippedId;
  return (
    <main className="content-page wardrobe-page" aria-label="Wardrobe">
      <div className="wardrobe-layout">
        <section className="wardrobe-preview" aria-label="Appearance preview">
          <div className="wardrobe-stage">
            {profile ? <Nameplate profile={profile} /> : null}
            {state.shownSkin ? (
              <SkinViewer
                skin={state.shownSkin}
                name={profile?.name ?? "Skin preview"}
                cape={state.capeUrl ?? null}
                wardrobe
              />
            ) : (
              <EmptyState icon="search" title="No skin selected" />
            )}
          </div>
          {!signedIn && !restoring ? (
            <Button variant="primary" onClick={() => auth.begin()}>
              Sign in to make changes
            </Button>
          ) : null}
          <footer
            className="wardrobe-preview-footer"
            data-hidden={pending ? undefined : ""}
            aria-hidden={pending ? undefined : true}
            inert={!pending}
          >
            <span className="wardrobe-preview-label">Preview</span>
            <Button
              disabled={busy}
              onClick={() => {
                setSelected(undefined);
                setCape(undefined);
              }}
            >
              Revert
            </Button>
            <Button variant="primary" disabled={!canApply} onClick={() => void apply()}>
              Apply
            </Button>
          </footer>
        </section>
        <div className="wardrobe-controls">
          {profile ? (
            <CapesPanel
              profile={profile}
              restoring={restoring}
              chosen={state.chosenCape}
              active={state.activeCape}
              onChoose={(id) => setCape(id === state.activeCape ? undefined : id)}
            />
          ) : null}
          <section
            className="wardrobe-panel wardrobe-library"
            aria-labelledby="wardrobe-library-title"
          >
            <h2 id="wardrobe-library-title">
              <AssetIcon icon="appearance.svg" size={16} />
              Skin Library
            </h2>
            <div className="wardrobe-skin-grid">
              <button
                type="button"
                className="wardrobe-skin-add"
                onClick={() => setForm({ kind: "add" })}
              >
                <AssetIcon icon="add.svg" />
                Add skin
              </button>
              {library.map((skin) => (
                <SkinCard
                  key={skin.id}
                  skin={skin}
                  studio={studio}
                  equipped={skin.id === state.equippedId}
                  shown={skin.id === shownId}
                  onPreview={() => setSelected(skin.id === state.equippedId ? undefined : skin)}
                  onEdit={() => setForm({ kind: "edit", skin })}
                  onReplace={() => setForm({ kind: "replace", skin })}
                  onDownload={() => void download(skin)}
                  onDelete={() => void remove(skin)}
                />
              ))}
            </div>
            {failed ? (
              <p className="error" role="alert">
                Couldn’t load your skin library.
              </p>
            ) : null}
          </section>
        </div>
      </div>
      <SkinForm
        mode={form}
        profile={profile}
        onClose={() => setForm(undefined)}
        onSaved={(mode, record) => {
          if (mode.kind === "add") {
            setLibrary((held) => addToList(held, record));
            setSelected(record);
          } else {
            setLibrary((held) => replaceInList(held, mode.skin, record));
            setSelected((held) => selectionAfterEdit(held, mode.skin, record, state.equippedId));
          }
        }}
      />
    </main>
  );
}

function CapesPanel({
  profile,
  restoring,
  chosen,
  active,
  onChoose,
}: {
  profile: AccountView;
  restoring: boolean;
  chosen: string | null;
  active: string | null;
  onChoose: (id: string | null) => void;
}) {
  const capes = profile.capes ?? [];
  const choices = [{ id: null, name: "No cape", url: undefined }, ...capes];
  return (
    <section className="wardrobe-panel" aria-labelledby="wardrobe-capes-title">
      <h2 id="wardrobe-capes-title">
        <ActionIcon name="cape" />
        Capes
      </h2>
      {capes.length > 0 ? (
        <div className="wardrobe-capes" role="group" aria-label="Preview an official cape">
          {choices.map((choice) => {
            const equipped = choice.id === active;
            const label = equipped ? `${choice.name}, equipped` : choice.name;
            return (
              <Tooltip key={choice.id ?? "none"} content={label} side="top">
                <button
                  type="button"
                  className="wardrobe-cape"
                  aria-label={label}
                  aria-pressed={choice.id === chosen}
                  data-equipped={equipped ? "" : undefined}
                  onClick={() => onChoose(choice.id)}
                >
                  {choice.url ? <CapeSwatch url={choice.url} /> : <span aria-hidden="true">∅</span>}
                  {equipped ? <ActionIcon name="check" className="wardrobe-check" /> : null}
                </button>
              </Tooltip>
            );
          })}
        </div>
      ) : (
        <p className="wardrobe-note">
          {restoring ? "Loading capes…" : "This account has no official capes."}
        </p>
      )}
    </section>
  );
}

/** The outer front panel of a cape: 10 × 16 pixels at (1, 1), scaled up without smoothing. */
function CapeSwatch({ url }: { url: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.referrerPolicy = "no-referrer";
    image.onload = () => {
      const context = canvas.current?.getContext("2d");
      if (!context) return;
      const k = image.naturalWidth / 64;
      context.imageSmoothingEnabled = false;
      context.drawImage(image, k, k, 10 * k, 16 * k, 0, 0, 40, 64);
    };
    image.src = url;
    return () => {
      image.onload = null;
    };
  }, [url]);
  return (
    <canvas
      ref={canvas}
      className="wardrobe-cape-swatch"
      width={40}
      height={64}
      aria-hidden="true"
    />
  );
}

function SkinCard({
  skin,
  studio,
  equipped,
  shown,
  onPreview,
  onEdit,
  onReplace,
  onDownload,
  onDelete,
}: {
  skin: SavedSkin;
  studio: ThumbnailStudio;
  equipped: boolean;
  shown: boolean;
  onPreview: () => void;
  onEdit: () => void;
  onReplace: () => void;
  onDownload: () => void;
  onDelete: () => void;
}) {
  const chosen = useRef<(() => void) | undefined>(undefined);
  const pick = (action: () => void) => () => (chosen.current = action);
  return (
    <div className="wardrobe-skin-entry">
      <button
        type="button"
        className="wardrobe-skin-card"
        aria-label={equipped ? `${skin.name}, equipped` : `Preview ${skin.name}`}
        aria-pressed={shown}
        data-equipped={equipped ? "" : undefined}
        onClick={onPreview}
      >
        <SkinThumbnail skin={skin} name={skin.name} studio={studio} />
        <span className="wardrobe-skin-name">{skin.name}</span>
        <span className="wardrobe-skin-model">{skin.model === "slim" ? "Slim" : "Classic"}</span>
      </button>
      <div className="wardrobe-skin-tools">
        {equipped ? <ActionIcon name="check" className="wardrobe-check" /> : null}
        <Menu.Root
          onOpenChangeComplete={(open) => {
            if (open) return;
            const action = chosen.current;
            chosen.current = undefined;
            action?.();
          }}
        >
          <Menu.Trigger
            render={
              <IconButton
                className="wardrobe-skin-menu"
                aria-label={`More actions for ${skin.name}`}
              />
            }
          >
            <AssetIcon icon="iteration/imgMoreVert.svg" />
          </Menu.Trigger>
          <MenuPanel align="end" sideOffset={4} collisionPadding={8}>
            <Menu.Item className="menu-item" onClick={pick(onEdit)}>
              Edit…
            </Menu.Item>
            <Menu.Item className="menu-item" onClick={pick(onReplace)}>
              Replace…
            </Menu.Item>
            <Menu.Item className="menu-item" onClick={pick(onDownload)}>
              Download
            </Menu.Item>
            <Menu.Separator className="menu-separator" />
            <Menu.Item className="menu-item danger" onClick={pick(onDelete)}>
              Delete
            </Menu.Item>
          </MenuPanel>
        </Menu.Root>
      </div>
    </div>
  );
}

const LEGACY_SLIM = "This legacy skin supports only the Classic model.";

function SkinForm({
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
      const record = await saveFromForm();
      if (number !== request.current) return;
      onSaved(current, record);
      close();
    } catch (failure) {
      if (number !== request.current) return;
      setError(errorText(failure));
      setBusy(false);
    }
  };

  const saveFromForm = async (): Promise<SavedSkin> => {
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
