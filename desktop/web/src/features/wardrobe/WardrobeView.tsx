// The wardrobe: the player in 3D with the skin and cape they wear, previews of saved skins and
// owned capes, applying them to the account, and the library's add, edit, replace, download
// and delete.
import { useEffect, useState } from "react";
import "./wardrobe.css";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import { useAuth, useLauncherActions, useShownProfile } from "../../store/provider";
import { Button } from "../../ui/controls";
import { EmptyState } from "../../ui/display";
import { errorToast, showToast } from "../../ui/feedback";
import { AssetIcon } from "../../ui/icons";
import { AccountMenu } from "../account/AccountMenu";
import { ThumbnailStudio } from "../skins/SkinThumbnail";
import { SkinViewer } from "../skins/SkinViewer";
import { CapesPanel } from "./CapesPanel";
import { SkinCard } from "./SkinCard";
import { SkinForm, type FormMode } from "./SkinForm";
import {
  rememberEquippedTexture,
  removeSavedSkin,
  textureKey,
  type SavedSkin,
} from "./skinLibrary";
import { useSkinLibrary } from "./useSkinLibrary";
import {
  addToList,
  dataUrlBytes,
  replaceInList,
  selectionAfterEdit,
  wardrobeState,
  type CapeChoice,
} from "./wardrobeRules";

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
            <AccountMenu nameplate />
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
