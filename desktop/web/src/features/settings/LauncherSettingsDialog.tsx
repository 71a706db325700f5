import { Dialog } from "@base-ui/react/dialog";
import { useBlocker } from "@tanstack/react-router";
import { useEffect, useRef, useState, type ReactNode } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Settings } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import {
  DEFAULT_SETTINGS,
  currentSection,
  editPrivacy,
  listedGroups,
  settingsDirty,
  shownPrivacy,
  type PrivacyPatch,
  splitArguments,
  type SettingsGroup,
} from "../../lib/settings";
import { isDesignPreview, useLauncherActions, useSocial } from "../../store/provider";
import { Button, SearchField } from "../../ui/controls";
import { ConfirmDialog } from "../../ui/dialogs";
import { ActionIcon, AssetIcon, type AssetKey } from "../../ui/icons";
import {
  JavaSection,
  LaunchSection,
  MemorySection,
  PrivacySection,
  StorageSection,
  UpdatesSection,
  WindowSection,
  type SectionProps,
} from "./SettingsSections";
import { AddAccountDialog } from "../account/AddAccountDialog";
import { AccountManagement } from "./AccountManagement";

interface SectionView {
  icon: AssetKey | "verify";
  render: (props: SectionProps) => ReactNode;
}

/** The sections this dialog shows, by id. */
const SECTION_VIEWS: Record<string, SectionView> = {
  accounts: { icon: "settings/imgAccountCircle.svg", render: () => <AccountManagement /> },
  privacy: { icon: "verify", render: (props) => <PrivacySection {...props} /> },
  launch: { icon: "settings/imgRocketLaunch.svg", render: (props) => <LaunchSection {...props} /> },
  memory: { icon: "settings/imgMemory.svg", render: (props) => <MemorySection {...props} /> },
  window: { icon: "settings/imgRocketLaunch.svg", render: (props) => <WindowSection {...props} /> },
  java: {
    icon: "settings/imgLocalCafe.svg",
    render: (props) => <JavaSection key={props.javaKey} {...props} />,
  },
  storage: { icon: "settings/imgHardDrive.svg", render: (props) => <StorageSection {...props} /> },
  updates: {
    icon: "settings/imgBrowserUpdated.svg",
    render: (props) => <UpdatesSection {...props} />,
  },
};

const GROUPS: SettingsGroup[] = [
  {
    title: "General",
    sections: [
      { id: "accounts", title: "Accounts", keywords: "microsoft sign in password" },
      { id: "privacy", title: "Privacy", keywords: "friends online invisible requests" },
      {
        id: "launch",
        title: "Launch",
        keywords: "keep open minimize close quit restore behavior exit",
      },
    ],
  },
  {
    title: "Instances",
    sections: [
      { id: "memory", title: "Memory", keywords: "ram allocation minimum maximum defaults" },
      {
        id: "window",
        title: "Game window",
        keywords: "resolution fullscreen width height defaults",
      },
      { id: "java", title: "Java", keywords: "runtime jvm arguments automatic custom executable" },
    ],
  },
  {
    title: "Storage",
    sections: [
      {
        id: "storage",
        title: "Storage & cleanup",
        keywords: "cache retention optimization shared disk usage space location",
      },
    ],
  },
  {
    title: "Updates",
    sections: [
      {
        id: "updates",
        title: "Updates",
        keywords:
          "current version channel stable preview development automatic download release notes",
      },
    ],
  },
];

function SectionIcon({ icon }: { icon: SectionView["icon"] }) {
  return icon === "verify" ? <ActionIcon name="verify" /> : <AssetIcon icon={icon} />;
}

export function LauncherSettingsDialog({
  open,
  onOpenChange,
  onClosed,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onClosed?: () => void;
}) {
  const [session, setSession] = useState(0);
  const closeRequest = useRef<() => void>(() => onOpenChange(false));
  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        if (next) onOpenChange(true);
        else closeRequest.current();
      }}
      onOpenChangeComplete={(next) => {
        if (!next) {
          setSession((n) => n + 1);
          onClosed?.();
        }
      }}
    >
      <Dialog.Portal>
        <Dialog.Backdrop className="settings-backdrop" />
        {open ? (
          <SettingsBody
            key={session}
            closeRequest={closeRequest}
            onClose={() => onOpenChange(false)}
          />
        ) : null}
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function SettingsBody({
  onClose,
  closeRequest,
}: {
  onClose: () => void;
  closeRequest: { current: () => void };
}) {
  const launcher = useLauncherActions();
  const native = isNative();
  const preview = isDesignPreview();
  const [saved, setSaved] = useState<Settings | null>(preview || !native ? DEFAULT_SETTINGS : null);
  const [edited, setEdited] = useState<Settings>(DEFAULT_SETTINGS);
  const [jvmText, setJvmText] = useState("");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState("");
  const [confirming, setConfirming] = useState(false);
  const [query, setQuery] = useState("");
  const [current, setCurrent] = useState("accounts");
  const [javaKey, setJavaKey] = useState(0);
  const social = useSocial();
  const [privacyPatch, setPrivacyPatch] = useState<PrivacyPatch | undefined>(undefined);
  const [patchAccount, setPatchAccount] = useState(social.account);
  if (patchAccount !== social.account) {
    setPatchAccount(social.account);
    setPrivacyPatch(undefined);
  }
  const scroll = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);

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
  const blocker = useBlocker({
    shouldBlockFn: () => unsaved && !saving,
    enableBeforeUnload: () => unsaved,
    withResolver: true,
  });
  useEffect(() => {
    if (blocker.status === "blocked") setConfirming(true);
  }, [blocker.status]);

  const requestClose = () => {
    if (saving) return;
    if (unsaved) setConfirming(true);
    else onClose();
  };
  useEffect(() => {
    closeRequest.current = requestClose;
  });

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

  const groups = listedGroups(GROUPS, query);
  const jump = (id: string) => {
    setCurrent(id);
    const area = scroll.current;
    const target = area?.querySelector<HTMLElement>(`[data-section="${id}"]`);
    if (area && target)
      area.scrollTop += target.getBoundingClientRect().top - area.getBoundingClientRect().top - 24;
  };
  const onScroll = () => {
    const area = scroll.current;
    if (!area) return;
    const top = area.getBoundingClientRect().top;
    const tops = [...area.querySelectorAll<HTMLElement>("[data-section]")].map((element) => ({
      id: element.dataset.section!,
      top: element.getBoundingClientRect().top - top,
    }));
    const id = currentSection(tops);
    if (id) setCurrent(id);
  };
  const sectionProps: SectionProps & { javaKey: number } = {
    edited,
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

  return (
    <>
      <Dialog.Popup className="launcher-settings-dialog" initialFocus={search}>
        <aside className="settings-sidebar">
          <SearchField
            ref={search}
            className="settings-search"
            aria-label="Search settings"
            placeholder="Search…"
            value={query}
            onValueChange={setQuery}
          />
          <nav aria-label="Settings sections">
            {groups.map((group) => (
              <div key={group.title} className="settings-nav-group">
                <span className="settings-nav-title">{group.title}</span>
                {group.sections.map((section) => (
                  <button
                    key={section.id}
                    type="button"
                    className="settings-section-button"
                    aria-current={current === section.id ? "location" : undefined}
                    onClick={() => jump(section.id)}
                  >
                    <SectionIcon icon={SECTION_VIEWS[section.id]!.icon} />
                    {section.title}
                  </button>
                ))}
              </div>
            ))}
          </nav>
        </aside>
        <form
          className="settings-main"
          onSubmit={(event) => {
            event.preventDefault();
            void apply();
          }}
        >
          <header className="settings-header">
            <Dialog.Title className="settings-title">
              <AssetIcon icon="settings.svg" size={16} />
              Settings
            </Dialog.Title>
            <button
              type="button"
              className="close-button"
              aria-label="Close settings"
              disabled={saving}
              onClick={requestClose}
            >
              ×
            </button>
          </header>
          <div className="settings-scroll" ref={scroll} onScroll={onScroll}>
            {!native ? (
              <p className="settings-note">
                Browser preview. Changes stay in this session; native actions are unavailable.
              </p>
            ) : null}
            {!saved && !error ? <p role="status">Loading settings…</p> : null}
            {groups.length === 0 ? (
              <p className="settings-note">No settings match “{query}”.</p>
            ) : null}
            <fieldset className="settings-fields" disabled={!saved || saving}>
              {groups.map((group) => (
                <section key={group.title} className="settings-category">
                  <h2 className="settings-category-heading">
                    {group.title}
                    <span aria-hidden="true" />
                  </h2>
                  {group.sections.map((section) => (
                    <section
                      key={section.id}
                      className="settings-entry"
                      data-section={section.id}
                      aria-labelledby={`settings-${section.id}`}
                    >
                      <h3 id={`settings-${section.id}`}>
                        <SectionIcon icon={SECTION_VIEWS[section.id]!.icon} />
                        {section.title}
                      </h3>
                      <div
                        className={
                          section.id === "accounts"
                            ? "settings-controls settings-account"
                            : "settings-controls"
                        }
                      >
                        {SECTION_VIEWS[section.id]!.render(sectionProps)}
                      </div>
                    </section>
                  ))}
                </section>
              ))}
            </fieldset>
          </div>
          <footer className="settings-footer">
            {error ? (
              <p className="error" role="alert">
                {error}
              </p>
            ) : null}
            <div className="settings-save-row">
              <span role="status">{saveStatus}</span>
              <Button disabled={!unsaved || saving} onClick={reset}>
                Reset changes
              </Button>
              <Button variant="primary" type="submit" disabled={!canApply}>
                {saving ? "Saving…" : "Apply changes"}
              </Button>
            </div>
          </footer>
        </form>
      </Dialog.Popup>
      <AddAccountDialog origin="settings" />
      <ConfirmDialog
        open={confirming}
        title="Discard unsaved changes?"
        description="Your settings edits will be lost."
        onCancel={() => {
          setConfirming(false);
          if (blocker.status === "blocked") blocker.reset();
        }}
        onConfirm={() => {
          setConfirming(false);
          reset();
          if (blocker.status === "blocked") blocker.proceed();
          onClose();
        }}
      />
    </>
  );
}
