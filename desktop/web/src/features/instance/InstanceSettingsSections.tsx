// The sections of an instance's settings form; each edits the form's edited copy of the
// instance through `patch`.
import type { ReactNode } from "react";
import type { Instance, LoaderKind, LoaderVersion } from "../../bridge/records";
import { openDialog } from "../../bridge/shell";
import { isNative } from "../../bridge/wire";
import { labelForm } from "../../lib/tags";
import { Button, SettingRow, TextField } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { Disclosure } from "../../ui/feedback";
import { JavaRuntimeControl } from "../../ui/gameSettings";
import { ActionIcon, LoaderIcon } from "../../ui/icons";
import { loaderVersionOptions, pairOf, type EditorTexts } from "./editorRules";

const LOADERS: { value: LoaderKind; label: string }[] = [
  { value: "vanilla", label: "Vanilla" },
  { value: "fabric", label: "Fabric" },
  { value: "forge", label: "Forge" },
  { value: "neoforge", label: "NeoForge" },
];

type Patch = (changes: Partial<Instance>) => void;

/** A titled section that the form's side navigation can jump to. */
export function SettingsSection({
  id,
  title,
  children,
}: {
  id: string;
  title: string;
  children: ReactNode;
}) {
  return (
    <section className="instance-setting-section" data-settings-section={id}>
      <h2 className="settings-category-heading">
        {title}
        <span aria-hidden="true" />
      </h2>
      {children}
    </section>
  );
}

/** Runs one form action: busy while it runs, its failure shown in the editor's error line. */
export type RunAction = (action: () => Promise<void>) => Promise<boolean>;

/** Asks the shell's file dialog for a path and hands it to `use`; cancelling does nothing. */
const browseFor = (
  run: RunAction,
  title: string,
  directory: boolean,
  use: (path: string) => void,
) =>
  void run(async () => {
    const path = await openDialog({ title, directory });
    if (path) use(path);
  });

/** Name, game version and loader; a modpack's instance shows the versions its pack sets. */
export function GeneralFields({
  edited,
  pack,
  releases,
  loaded,
  loading,
  patch,
}: {
  edited: Instance;
  pack: boolean;
  releases: string[];
  loaded: { pair: string; versions: LoaderVersion[] } | undefined;
  loading: boolean;
  patch: Patch;
}) {
  return (
    <div className="instance-general-fields">
      <TextField
        label="Name"
        required
        value={edited.name}
        onChange={(event) => patch({ name: event.target.value })}
      />
      {pack ? (
        <dl aria-label="Versions set by the modpack" className="pack-versions">
          <dt>Minecraft version</dt>
          <dd>
            <ActionIcon name="lock" /> {edited.game_version}
          </dd>
          <dt>Loader</dt>
          <dd>
            <LoaderIcon loader={edited.loader.kind} /> {labelForm(edited.loader.kind)}
          </dd>
          {edited.loader.kind !== "vanilla" ? (
            <>
              <dt>Loader version</dt>
              <dd>{edited.loader.version}</dd>
            </>
          ) : null}
        </dl>
      ) : (
        <>
          <Select
            label="Minecraft version"
            showLabel
            searchable
            value={edited.game_version}
            options={releases.map((id) => ({ value: id, label: id }))}
            onValueChange={(game_version) => patch({ game_version })}
          />
          <Select
            label="Loader"
            showLabel
            value={edited.loader.kind}
            options={LOADERS.map((loader) => ({
              ...loader,
              icon: <LoaderIcon loader={loader.value} />,
            }))}
            onValueChange={(kind) =>
              patch({
                loader:
                  kind === "vanilla"
                    ? { kind: "vanilla" }
                    : { kind: kind as LoaderKind, version: "" },
              })
            }
          />
          {edited.loader.kind !== "vanilla" ? (
            <Select
              label="Loader version"
              showLabel
              searchable
              disabled={loading}
              value={edited.loader.version ?? ""}
              options={loaderVersionOptions(
                loaded?.pair === pairOf(edited) ? loaded.versions : [],
                edited.loader.version,
                loading,
              )}
              onValueChange={(version) => patch({ loader: { kind: edited.loader.kind, version } })}
            />
          ) : null}
        </>
      )}
    </div>
  );
}

export function JavaFields({
  edited,
  texts,
  setTexts,
  patch,
  run,
}: {
  edited: Instance;
  texts: EditorTexts;
  setTexts: (texts: EditorTexts) => void;
  patch: Patch;
  run: RunAction;
}) {
  const browse = (title: string) =>
    browseFor(run, title, false, (path) => patch({ java: { mode: "explicit", path } }));
  return (
    <>
      <JavaRuntimeControl
        custom={edited.java.mode === "explicit"}
        onChange={(custom) =>
          patch({ java: custom ? { mode: "explicit", path: "" } : { mode: "auto" } })
        }
      />
      {edited.java.mode === "explicit" ? (
        <div className="path-control">
          <TextField
            label="Java executable"
            required
            value={edited.java.path ?? ""}
            onChange={(event) => patch({ java: { mode: "explicit", path: event.target.value } })}
          />
          <Button disabled={!isNative()} onClick={() => browse("Select Java executable")}>
            Browse…
          </Button>
        </div>
      ) : null}
      <Disclosure title="Advanced JVM arguments" icon="terminal">
        <label>
          Preset arguments
          <textarea
            rows={4}
            value={texts.preset}
            onChange={(event) => setTexts({ ...texts, preset: event.target.value })}
          />
        </label>
        <label>
          Custom arguments
          <textarea
            rows={4}
            value={texts.custom}
            onChange={(event) => setTexts({ ...texts, custom: event.target.value })}
          />
        </label>
        <p className="hint">
          One argument per line. Custom arguments override matching presets. Set memory in the
          Memory section.
        </p>
      </Disclosure>
    </>
  );
}

export function FilesFields({
  edited,
  locked,
  patch,
  onVerify,
  onDelete,
  run,
}: {
  edited: Instance;
  locked: boolean;
  patch: Patch;
  onVerify: () => void;
  onDelete: () => void;
  run: RunAction;
}) {
  const browse = (title: string) =>
    browseFor(run, title, true, (directory) => patch({ directory }));
  return (
    <>
      <div className="path-control">
        <TextField
          label="Game directory"
          required
          value={edited.directory}
          onChange={(event) => patch({ directory: event.target.value })}
        />
        <Button disabled={!isNative()} onClick={() => browse("Select game directory")}>
          Browse…
        </Button>
      </div>
      <p className="hint">
        Changing the directory leaves existing worlds and mods in their original folder.
      </p>
      <SettingRow title="Repair installation">
        <Button onClick={onVerify} disabled={locked}>
          <ActionIcon name="verify" />
          Verify files
        </Button>
      </SettingRow>
      <SettingRow title="Delete instance">
        <Button className="danger-button" onClick={onDelete} disabled={locked}>
          Delete…
        </Button>
      </SettingRow>
    </>
  );
}
