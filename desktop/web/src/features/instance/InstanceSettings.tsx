// An instance's settings form: general, memory, game window, Java and files, with a side
// navigation that follows the scroll position and a bar that saves or reverts the changes.
import { useRef, useState } from "react";
import type { GameVersion, Instance, LoaderVersion } from "../../bridge/records";
import { Button, SettingRow } from "../../ui/controls";
import { Switch } from "../../ui/choices";
import { GameWindowControl } from "../../ui/gameSettings";
import { ActionIcon, AssetIcon } from "../../ui/icons";
import { MemoryBand } from "../memory/MemoryBand";
import { currentSection, scrolledToEnd } from "../../lib/settings";
import type { EditorTexts } from "./editorRules";
import {
  FilesFields,
  GeneralFields,
  JavaFields,
  SettingsSection,
  type RunAction,
} from "./InstanceSettingsSections";

const SECTIONS = [
  { id: "general", title: "General" },
  { id: "memory", title: "Memory" },
  { id: "window", title: "Game window" },
  { id: "java", title: "Java" },
  { id: "files", title: "Files" },
] as const;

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
  /** The editor's action runner. */
  run: RunAction;
}

export function InstanceSettingsForm(props: SettingsFormProps) {
  const { record, edited, texts, patch, locked } = props;
  const [current, setCurrent] = useState<string>("general");
  const scroll = useRef<HTMLDivElement>(null);
  const remembered = useRef<number | undefined>(undefined);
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
    const top = area.getBoundingClientRect().top;
    const tops = [...area.querySelectorAll<HTMLElement>("[data-settings-section]")].map(
      (element) => ({
        id: element.dataset.settingsSection!,
        top: element.getBoundingClientRect().top - top,
      }),
    );
    setCurrent(currentSection(tops, { limit: 48, atEnd: scrolledToEnd(area) }) ?? SECTIONS[0].id);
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
          <SettingsSection id="general" title="General">
            <GeneralFields
              edited={edited}
              pack={!!record.pack}
              releases={releases}
              loaded={props.loaded}
              loading={props.loading}
              patch={patch}
            />
          </SettingsSection>
          <SettingsSection id="memory" title="Memory">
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
          </SettingsSection>
          <SettingsSection id="window" title="Game window">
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
          </SettingsSection>
          <SettingsSection id="java" title="Java">
            <JavaFields
              edited={edited}
              texts={texts}
              setTexts={props.setTexts}
              patch={patch}
              run={props.run}
            />
          </SettingsSection>
          <SettingsSection id="files" title="Files">
            <FilesFields
              edited={edited}
              locked={locked}
              patch={patch}
              onVerify={props.onVerify}
              onDelete={props.onDelete}
              run={props.run}
            />
          </SettingsSection>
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
