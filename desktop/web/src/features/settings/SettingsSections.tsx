// The controls of the launcher settings sections other than accounts; each edits the dialog's
// edited copy of the settings through `patch`.
import { useState } from "react";
import type { Privacy, Settings } from "../../bridge/records";
import { openDialog } from "../../bridge/shell";
import { isNative } from "../../bridge/wire";
import { errorText } from "../../bridge/errors";
import {
  chosenJavaVersion,
  JAVA_VERSIONS,
  retentionChoice,
  retentionValue,
} from "../../lib/settings";
import { useUpdates } from "../../store/provider";
import { Button, SettingRow, TextField } from "../../ui/controls";
import { ChoiceRow, Select, SwitchRow } from "../../ui/choices";
import { Disclosure } from "../../ui/feedback";
import { GameWindowControl, JavaRuntimeControl } from "../../ui/gameSettings";
import { MemoryBand } from "../memory/MemoryBand";
import { StoragePanel } from "../storage/StoragePanel";
import { updatePreferencesApply } from "../../lib/updates";
import { LauncherUpdateStatus } from "../updates/LauncherUpdate";

export interface SectionProps {
  edited: Settings;
  /** The saved settings have arrived; until then `edited` holds the defaults. */
  loaded: boolean;
  patch: (changes: Partial<Settings>) => void;
  jvmText: string;
  setJvmText: (text: string) => void;
  setError: (text: string) => void;
  javaKey?: number;
  privacy?: {
    shown: Privacy | undefined;
    disabled: boolean;
    note: string;
    edit: (changes: Partial<Privacy>) => void;
  };
}

export function PrivacySection({ privacy }: SectionProps) {
  if (!privacy) return null;
  const { shown, disabled, note, edit } = privacy;
  if (!shown) return <p className="settings-note">{note}</p>;
  return (
    <>
      <SwitchRow
        title="Appear online"
        description="Show friends when you’re online or playing, including the modpack, and include you in the online count."
        checked={shown.visible}
        disabled={disabled}
        onCheckedChange={(visible) => edit({ visible })}
      />
      <SwitchRow
        title="Allow friend requests"
        checked={shown.requests}
        disabled={disabled}
        onCheckedChange={(requests) => edit({ requests })}
      />
    </>
  );
}

export function LaunchSection({ edited, patch }: SectionProps) {
  return (
    <>
      <ChoiceRow
        title="When Minecraft starts"
        value={edited.minimizeOnLaunch ? "minimize" : "keep"}
        options={[
          { value: "minimize", label: "Minimize" },
          { value: "keep", label: "Keep open" },
        ]}
        onValueChange={(value) => patch({ minimizeOnLaunch: value === "minimize" })}
      />
      <SwitchRow
        title="Restore launcher when Minecraft exits"
        checked={edited.restoreOnExit}
        disabled={!edited.minimizeOnLaunch}
        onCheckedChange={(restoreOnExit) => patch({ restoreOnExit })}
      />
    </>
  );
}

export function MemorySection({ edited, loaded, patch }: SectionProps) {
  return (
    <MemoryBand
      // The band takes its starting mode when it mounts: that of the saved settings, not of the
      // defaults shown while they load.
      key={loaded ? "saved" : "defaults"}
      mode={edited.memoryMode ?? "custom"}
      minimum={edited.memoryMinMb}
      maximum={edited.memoryMaxMb}
      recommendation={null}
      modded={false}
      onModeChange={(memoryMode) => patch({ memoryMode })}
      onChange={([memoryMinMb, memoryMaxMb]) => patch({ memoryMinMb, memoryMaxMb })}
    />
  );
}

export function WindowSection({ edited, patch }: SectionProps) {
  return <GameWindowControl value={edited.window} onChange={(window) => patch({ window })} />;
}

export function JavaSection({ edited, patch, jvmText, setJvmText, setError }: SectionProps) {
  const overrides = edited.javaOverrides;
  const overridden = Object.keys(overrides)
    .map(Number)
    .sort((a, b) => a - b);
  const [customSwitch, setCustomSwitch] = useState(false);
  const [picked, setPicked] = useState<number | undefined>();
  // Custom shown for an override counts as switched on, so that emptying the last override
  // leaves its field in place to be typed again.
  if (overridden.length > 0 && !customSwitch) setCustomSwitch(true);
  const custom = customSwitch || overridden.length > 0;
  const version = chosenJavaVersion(picked, overrides);
  const path = overrides[String(version)] ?? "";
  const setOverride = (text: string) => {
    const next = Object.entries(overrides).filter(([key]) => key !== String(version));
    if (text !== "") next.push([String(version), text]);
    // The version being edited stays chosen when its override goes.
    setPicked(version);
    patch({ javaOverrides: Object.fromEntries(next) });
  };
  const browse = async () => {
    try {
      const chosen = await openDialog({ title: `Select Java ${version} executable` });
      if (chosen) setOverride(chosen);
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  return (
    <>
      <JavaRuntimeControl
        custom={custom}
        onChange={(on) => {
          setCustomSwitch(on);
          if (!on) patch({ javaOverrides: {} });
        }}
      />
      {custom ? (
        <div className="java-custom-settings">
          <Select
            label="Java version"
            showLabel
            value={String(version)}
            options={JAVA_VERSIONS.map((n) => ({ value: String(n), label: `Java ${n}` }))}
            onValueChange={(value) => setPicked(Number(value))}
          />
          <TextField
            label={`Java ${version} executable`}
            placeholder="Automatic"
            value={path}
            onChange={(event) => setOverride(event.target.value)}
          />
          <div className="settings-path-actions">
            {isNative() ? <Button onClick={() => void browse()}>Browse…</Button> : null}
            <Button disabled={path === ""} onClick={() => setOverride("")}>
              Reset Java {version}
            </Button>
          </div>
          <p className="settings-note">Versions without an override use Automatic.</p>
          {overridden.length > 0 ? (
            <p className="settings-note">Custom: {overridden.map((n) => `Java ${n}`).join(", ")}</p>
          ) : null}
        </div>
      ) : null}
      <Disclosure className="java-arguments" icon="terminal" title="Advanced JVM arguments">
        <label className="text-field">
          Additional JVM arguments
          <textarea
            rows={4}
            placeholder="One argument per line"
            value={jvmText}
            onChange={(event) => setJvmText(event.target.value)}
          />
        </label>
        <p className="settings-note">
          Recommended arguments stay enabled. Set memory in the Memory section.
        </p>
      </Disclosure>
    </>
  );
}

const RETENTION = [
  { value: "0", label: "Immediately" },
  { value: "7", label: "After 7 days" },
  { value: "30", label: "After 30 days" },
  { value: "90", label: "After 90 days" },
  { value: "forever", label: "Never" },
];

export function StorageSection({ edited, patch }: SectionProps) {
  return (
    <>
      <SettingRow title="Automatically clean up">
        <Select
          label="Automatically clean up"
          value={retentionChoice(edited.cacheRetentionDays)}
          options={RETENTION}
          onValueChange={(value) => patch({ cacheRetentionDays: retentionValue(value) })}
        />
      </SettingRow>
      <StoragePanel />
    </>
  );
}

export function UpdatesSection({ edited, patch }: SectionProps) {
  const updates = useUpdates();
  const access = updates.developmentAllowed;
  const live = updatePreferencesApply(updates.status);
  const channels = [
    { value: "stable", label: "Stable · not published yet", disabled: true },
    { value: "preview", label: "Preview" },
    ...(access || edited.updateChannel === "development"
      ? [{ value: "development", label: "Development", disabled: !access }]
      : []),
  ];
  return (
    <>
      <SettingRow title="Update channel">
        <Select
          label="Update channel"
          value={edited.updateChannel}
          options={channels}
          disabled={!live}
          onValueChange={(value) => patch({ updateChannel: value as Settings["updateChannel"] })}
        />
      </SettingRow>
      <SwitchRow
        title="Automatically download updates"
        checked={edited.automaticUpdateDownloads}
        disabled={!live}
        onCheckedChange={(automaticUpdateDownloads) => patch({ automaticUpdateDownloads })}
      />
      <LauncherUpdateStatus />
    </>
  );
}
