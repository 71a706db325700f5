// The edit of the launcher settings in the settings dialog: the settings as saved and as edited,
// the privacy change kept apart for the friends service, and applying or resetting them both.
import { useEffect, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Settings } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import {
  DEFAULT_SETTINGS,
  editPrivacy,
  settingsDirty,
  shownPrivacy,
  splitArguments,
  type PrivacyPatch,
} from "../../lib/settings";
import { isDesignPreview, useLauncherActions, useSocial } from "../../store/provider";
import type { SectionProps } from "./SettingsSections";

export function useSettingsEdit() {
  const launcher = useLauncherActions();
  const native = isNative();
  const preview = isDesignPreview();
  const [saved, setSaved] = useState<Settings | null>(preview || !native ? DEFAULT_SETTINGS : null);
  const [edited, setEdited] = useState<Settings>(DEFAULT_SETTINGS);
  const [jvmText, setJvmText] = useState("");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState("");
  const [javaKey, setJavaKey] = useState(0);
  const social = useSocial();
  const [privacyPatch, setPrivacyPatch] = useState<PrivacyPatch | undefined>(undefined);
  const [patchAccount, setPatchAccount] = useState(social.account);
  if (patchAccount !== social.account) {
    setPatchAccount(social.account);
    setPrivacyPatch(undefined);
  }

  useEffect(() => {
    if (!native) return;
    let live = true;
    commands.launcherSettings().then(
      (settings) => {
        if (!live) return;
        setSaved(settings);
        setEdited(settings);
        setJvmText(settings.jvmArgs.join("\n"));
      },
      (failure: unknown) => live && setError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [native]);

  const privacy = shownPrivacy(social.data?.privacy, privacyPatch);
  const privacyDirty = privacy?.dirty === true;
  const settingsChanged = settingsDirty(saved, edited, jvmText);
  const unsaved = settingsChanged || privacyDirty;
  const canApply =
    unsaved &&
    saved !== null &&
    !saving &&
    (!privacyDirty || (social.data !== undefined && !social.busy));

  const apply = async () => {
    if (!canApply) return;
    setSaving(true);
    setError("");
    try {
      if (settingsChanged) {
        const settings = { ...edited, jvmArgs: splitArguments(jvmText) };
        const result = native ? await commands.saveLauncherSettings(settings) : settings;
        const previous = saved;
        setSaved(result);
        setEdited(result);
        setJvmText(result.jvmArgs.join("\n"));
        if (
          native &&
          previous &&
          (previous.updateChannel !== result.updateChannel ||
            previous.automaticUpdateDownloads !== result.automaticUpdateDownloads)
        )
          void launcher.updateAction("check");
      }
      if (privacy && privacyDirty) {
        await social.change({ type: "privacy", ...privacy.shown });
        setPrivacyPatch(undefined);
      }
      setStatus(native ? "Changes saved." : "Preview updated for this session.");
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  const reset = () => {
    setPrivacyPatch(undefined);
    if (!saved) return;
    setJavaKey((n) => n + 1);
    setEdited(saved);
    setJvmText(saved.jvmArgs.join("\n"));
    setError("");
  };

  const sectionProps: SectionProps & { javaKey: number } = {
    edited,
    loaded: saved !== null,
    patch: (changes) => {
      setEdited((held) => ({ ...held, ...changes }));
      setStatus("");
    },
    jvmText,
    setJvmText: (text) => {
      setJvmText(text);
      setStatus("");
    },
    setError,
    javaKey,
    privacy: {
      shown: privacy?.shown,
      disabled: saving || social.busy || social.data === undefined,
      note: !social.signedIn
        ? "Sign in to manage privacy."
        : social.unavailable
          ? "Friends service unavailable."
          : "Loading privacy settings…",
      edit: (changes) => {
        const baseline = social.data?.privacy ?? privacyPatch?.baseline;
        if (!social.account || !baseline) return;
        setPrivacyPatch((held) => editPrivacy(held, social.account!, baseline, changes));
        setStatus("");
      },
    },
  };
  const saveStatus =
    privacyDirty && social.data === undefined
      ? "Reconnect to apply privacy changes."
      : unsaved
        ? "Unsaved changes"
        : status;

  return {
    native,
    saved,
    error,
    saving,
    unsaved,
    canApply,
    apply,
    reset,
    sectionProps,
    saveStatus,
  };
}
