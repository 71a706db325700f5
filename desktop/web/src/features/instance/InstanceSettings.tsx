import { useEffect, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import type { GameVersion, Instance, LoaderKind, LoaderVersion } from "../../bridge/records";
import { openDialog } from "../../bridge/shell";
import { isNative } from "../../bridge/wire";
import { labelForm } from "../../lib/tags";
import {
  Button,
  ChoiceControl,
  NumberField,
  Select,
  SettingRow,
  Switch,
  TextField,
} from "../../ui/controls";
import { Disclosure } from "../../ui/feedback";
import { ActionIcon, AssetIcon, LoaderIcon } from "../../ui/icons";
import { MemoryBand } from "../memory/MemoryBand";
import { loaderVersionOptions, pairOf, pickLoaderVersion, type EditorTexts } from "./editorRules";

const SECTIONS = [
  { id: "general", title: "General" },
  { id: "memory", title: "Memory" },
  { id: "window", title: "Game window" },
  { id: "java", title: "Java" },
  { id: "files", title: "Files" },
] as const;

const LOADERS: { value: LoaderKind; label: string }[] = [
  { value: "vanilla", label: "Vanilla" },
  { value: "fabric", label: "Fabric" },
  { value: "forge", label: "Forge" },
  { value: "neoforge", label: "NeoForge" },
];

export function GameWindowControl({
  value,
  onChange,
}: {
  value: { width: number; height: number; fullscreen: boolean };
  onChange: (value: { width: number; height: number; fullscreen: boolean }) => void;
}) {
  return (
    <>
      <SettingRow title="Window mode">
        <ChoiceControl
          label="Game window mode"
          value={value.fullscreen ? "fullscreen" : "windowed"}
          options={[
            { value: "windowed", label: "Windowed" },
            { value: "fullscreen", label: "Fullscreen" },
          ]}
          onValueChange={(mode) => onChange({ ...value, fullscreen: mode === "fullscreen" })}
        />
      </SettingRow>
      <div className="window-size-fields">
        <NumberField
          label="Window width (px)"
          name="window-width"
          min={320}
          max={16384}
          value={value.width}
          disabled={value.fullscreen}
          onValueChange={(width) => onChange({ ...value, width })}
        />
        <NumberField
          label="Window height (px)"
          name="window-height"
          min={240}
          max={16384}
          value={value.height}
          disabled={value.fullscreen}
          onValueChange={(height) => onChange({ ...value, height })}
        />
      </div>
    </>
  );
}

export function JavaRuntimeControl({
  custom,
  onChange,
}: {
  custom: boolean;
  onChange: (custom: boolean) => void;
}) {
  return (
    <SettingRow title="Java runtime">
      <ChoiceControl
        label="Java runtime"
        value={custom ? "custom" : "automatic"}
        options={[
          { value: "automatic", label: "Automatic" },
          { value: "custom", label: "Custom" },
        ]}
        onValueChange={(choice) => onChange(choice === "custom")}
      />
    </SettingRow>
  );
}

export interface SettingsFormProps {
  record: Instance;
  edited: Instance;
  texts: EditorTexts;
  versions: readonly GameVersion[];
  locked: boolean;
  dirty: boolean;
  pending: boolean;
  loaded: { pair: string; versions: LoaderVersion[] } | undefined;
  loading: boolean;
  patch: (changes: Partial<Instance>) => void;
  setTexts: (texts: EditorTexts) => void;
  onSave: () => void;
  onRevert: () => void;
  onVerify: () => void;
  onDelete: () => void;
}

export function InstanceSettingsForm(props: SettingsFormProps) {
  const { record, edited, texts, patch, locked } = props;
  const [current, setCurrent] = useState<string>("general");
  const scroll = useRef<HTMLDivElement>(null);
  const remembered = useRef<number | undefined>(undefined);
  const pack = !!record.pack;
  const releases = props.versions
    .filter((version) => version.kind === "release")
    .map((version) => version.id);
  if (!releases.includes(edited.game_version)) releases.unshift(edited.game_version);
  const jump = (id: string) => {
    const area = scroll.current;
    const target = area?.querySelector<HTMLElement>(`[data-settings-section="${id}"]`);
    if (!area || !target) return;
    area.scrollTop += target.getBoundingClientRect().top - area.getBoundingClientRect().top;
    remembered.current = area.scrollTop;
    setCurrent(id);
  };
  const onScroll = () => {
    const area = scroll.current;
    if (!area || area.scrollTop === remembered.current) return;
    if (area.scrollHeight - area.scrollTop - area.clientHeight <= 2) return setCurrent("files");
    const top = area.getBoundingClientRect().top;
    let found: string = SECTIONS[0].id;
    for (const element of area.querySelectorAll<HTMLElement>("[data-settings-section]"))
      if (element.getBoundingClientRect().top - top <= 48) found = element.dataset.settingsSection!;
    setCurrent(found);
  };
  const browse = async (directory: boolean, title: string) => {
    const path = await openDialog({ title, directory });
    if (!path) return;
    if (directory) patch({ directory: path });
    else patch({ java: { mode: "explicit", path } });
  };
  return (
    <form
      className="instance-settings-form"
      onSubmit={(event) => {
        event.preventDefault();
        props.onSave();
      }}
    >
      <nav className="instance-settings-nav" aria-label="Instance settings sections">
        {SECTIONS.map((section) => (
          <button
            key={section.id}
            type="button"
            aria-current={current === section.id ? "location" : undefined}
            onClick={() => jump(section.id)}
          >
            {section.id === "general" ? <ActionIcon name="settings" /> : null}
            {section.id === "memory" ? <AssetIcon icon="settings/imgMemory.svg" /> : null}
            {section.id === "window" ? <AssetIcon icon="settings/imgRocketLaunch.svg" /> : null}
            {section.id === "java" ? <AssetIcon icon="settings/imgLocalCafe.svg" /> : null}
            {section.id === "files" ? <ActionIcon name="folder" /> : null}
            {section.title}
          </button>
        ))}
      </nav>
      <div className="instance-settings-scroll" ref={scroll} onScroll={onScroll}>
        <fieldset aria-label="Instance settings" disabled={locked}>
          <section className="instance-setting-section" data-settings-section="general">
            <h2 className="settings-category-heading">
              General
              <span aria-hidden="true" />
            </h2>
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
                    options={LOADERS}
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
                      disabled={props.loading}
                      value={edited.loader.version ?? ""}
                      options={loaderVersionOptions(
                        props.loaded?.pair === pairOf(edited) ? props.loaded.versions : [],
                        edited.loader.version,
                        props.loading,
                      )}
                      onValueChange={(version) =>
                        patch({ loader: { kind: edited.loader.kind, version } })
                      }
                    />
                  ) : null}
                </>
              )}
            </div>
          </section>
          <section className="instance-setting-section" data-settings-section="memory">
            <h2 className="settings-category-heading">
              Memory
              <span aria-hidden="true" />
            </h2>
            <MemoryBand
              mode={edited.memory_mode ?? "custom"}
              minimum={edited.memory_min_mb}
              maximum={edited.memory_max_mb}
              recommendation={edited.recommended_memory_mb}
              modded={edited.loader.kind !== "vanilla"}
              disabled={locked}
              onModeChange={(memory_mode) => patch({ memory_mode })}
              onChange={([memory_min_mb, memory_max_mb]) => patch({ memory_min_mb, memory_max_mb })}
            />
          </section>
          <section className="instance-setting-section" data-settings-section="window">
            <h2 className="settings-category-heading">
              Game window
              <span aria-hidden="true" />
            </h2>
            <SettingRow title="Override launcher defaults">
              <Switch
                label="Override launcher defaults"
                checked={!!edited.window}
                onCheckedChange={(on) =>
                  patch({ window: on ? { width: 1280, height: 720, fullscreen: false } : null })
                }
              />
            </SettingRow>
            {edited.window ? (
              <GameWindowControl value={edited.window} onChange={(window) => patch({ window })} />
            ) : null}
          </section>
          <section className="instance-setting-section" data-settings-section="java">
            <h2 className="settings-category-heading">
              Java
              <span aria-hidden="true" />
            </h2>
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
                  onChange={(event) =>
                    patch({ java: { mode: "explicit", path: event.target.value } })
                  }
                />
                <Button
                  disabled={!isNative()}
                  onClick={() => void browse(false, "Select Java executable")}
                >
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
                  onChange={(event) => props.setTexts({ ...texts, preset: event.target.value })}
                />
              </label>
              <label>
                Custom arguments
                <textarea
                  rows={4}
                  value={texts.custom}
                  onChange={(event) => props.setTexts({ ...texts, custom: event.target.value })}
                />
              </label>
              <p className="hint">
                One argument per line. Custom arguments override matching presets. Set memory in the
                Memory section.
              </p>
            </Disclosure>
          </section>
          <section className="instance-setting-section" data-settings-section="files">
            <h2 className="settings-category-heading">
              Files
              <span aria-hidden="true" />
            </h2>
            <div className="path-control">
              <TextField
                label="Game directory"
                required
                value={edited.directory}
                onChange={(event) => patch({ directory: event.target.value })}
              />
              <Button
                disabled={!isNative()}
                onClick={() => void browse(true, "Select game directory")}
              >
                Browse…
              </Button>
            </div>
            <p className="hint">
              Changing the directory leaves existing worlds and mods in their original folder.
            </p>
            <SettingRow title="Repair installation">
              <Button onClick={props.onVerify} disabled={locked}>
                <ActionIcon name="verify" />
                Verify files
              </Button>
            </SettingRow>
            <SettingRow title="Delete instance">
              <Button className="danger-button" onClick={props.onDelete} disabled={locked}>
                Delete…
              </Button>
            </SettingRow>
          </section>
        </fieldset>
      </div>
      <div className="instance-save-bar">
        <span role="status">{props.dirty ? "Unsaved changes" : ""}</span>
        <Button onClick={props.onRevert} disabled={locked || !props.dirty}>
          Revert changes
        </Button>
        <Button variant="primary" type="submit" disabled={locked || !props.dirty || props.pending}>
          Save changes
        </Button>
      </div>
    </form>
  );
}

/** Loader versions of the edited pair, asked once the Settings tab has been opened. */
export function useLoaderVersions(
  edited: Instance,
  enabled: boolean,
  onFresh: (pair: string, versions: LoaderVersion[]) => void,
  onError: (text: string) => void,
) {
  const [loaded, setLoaded] = useState<{ pair: string; versions: LoaderVersion[] }>();
  const [loading, setLoading] = useState(false);
  const kind = edited.loader.kind;
  const game = edited.game_version;
  const previousPair = useRef<string | undefined>(undefined);
  useEffect(() => {
    setLoaded(undefined);
    if (!enabled || kind === "vanilla" || !isNative()) return;
    const pair = `${game}:${kind}`;
    let alive = true;
    setLoading(true);
    commands
      .loaderVersions(game, kind)
      .then(
        (versions) => {
          if (!alive) return;
          setLoaded({ pair, versions });
          if (previousPair.current !== undefined && previousPair.current !== pair)
            onFresh(pair, versions);
          previousPair.current = pair;
        },
        (error: unknown) =>
          alive && onError(String(error instanceof Error ? error.message : error)),
      )
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
    // The pair alone decides a new request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [game, kind, enabled]);
  return { loaded, loading };
}

export { pickLoaderVersion };
