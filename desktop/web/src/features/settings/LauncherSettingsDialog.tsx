import { Dialog } from "@base-ui/react/dialog";
import { useBlocker } from "@tanstack/react-router";
import { useEffect, useRef, useState, type RefObject } from "react";
import {
  currentSection,
  listedGroups,
  scrolledToEnd,
  type SettingsGroup,
} from "../../lib/settings";
import { Button, SearchField } from "../../ui/controls";
import { closingGuard, ConfirmDialog } from "../../ui/dialogs";
import { useHeldNavigation, type HeldNavigation } from "../../ui/heldNavigation";
import { AssetIcon } from "../../ui/icons";
import { AddAccountDialog } from "../account/AddAccountDialog";
import { GROUPS, SECTION_VIEWS, SectionIcon } from "./settingsCatalogue";
import type { SectionProps } from "./SettingsSections";
import { useSettingsEdit } from "./useSettingsEdit";

export function LauncherSettingsDialog({
  open,
  onOpenChange,
  onClosed,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** `navigated` tells that a page change held back by unsaved edits has been let through. */
  onClosed?: (navigated: boolean) => void;
}) {
  const [session, setSession] = useState(0);
  const closeRequest = useRef<() => void>(() => onOpenChange(false));
  // A page change held back while edits were unsaved, let through once the dialog has closed.
  const heldNavigation = useHeldNavigation();
  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        if (next) onOpenChange(true);
        else closeRequest.current();
      }}
      onOpenChangeComplete={(next) => {
        if (next) return;
        const navigated = heldNavigation.closed();
        setSession((n) => n + 1);
        onClosed?.(navigated);
      }}
    >
      <Dialog.Portal>
        <Dialog.Backdrop className="settings-backdrop" />
        {/* The portal holds the body from opening until it has finished closing. */}
        <SettingsBody
          key={session}
          open={open}
          closeRequest={closeRequest}
          heldNavigation={heldNavigation}
          onClose={() => onOpenChange(false)}
        />
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function SettingsBody({
  open,
  onClose,
  closeRequest,
  heldNavigation,
}: {
  open: boolean;
  onClose: () => void;
  closeRequest: { current: () => void };
  heldNavigation: HeldNavigation;
}) {
  const edit = useSettingsEdit();
  const { native, saved, error, saving, unsaved, canApply, apply, reset, sectionProps } = edit;
  const [confirming, setConfirming] = useState(false);
  const [query, setQuery] = useState("");
  const scroll = useRef<HTMLDivElement>(null);
  const { current, jump, onScroll } = useSectionInView(scroll);
  const search = useRef<HTMLInputElement>(null);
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

  const groups = listedGroups(GROUPS, query);
  return (
    <>
      <Dialog.Popup
        className="launcher-settings-dialog"
        initialFocus={search}
        {...closingGuard(open)}
      >
        <SettingsSidebar
          search={search}
          query={query}
          onQueryChange={setQuery}
          groups={groups}
          current={current}
          onJump={jump}
        />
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
                <SettingsCategory key={group.title} group={group} sectionProps={sectionProps} />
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
              <span role="status">{edit.saveStatus}</span>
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
          heldNavigation.proceed(blocker);
          onClose();
        }}
      />
    </>
  );
}

/** The search field and the list of sections, which jumps to the section chosen. */
function SettingsSidebar({
  search,
  query,
  onQueryChange,
  groups,
  current,
  onJump,
}: {
  search: RefObject<HTMLInputElement | null>;
  query: string;
  onQueryChange: (query: string) => void;
  groups: readonly SettingsGroup[];
  current: string;
  onJump: (id: string) => void;
}) {
  return (
    <aside className="settings-sidebar">
      <SearchField
        ref={search}
        className="settings-search"
        aria-label="Search settings"
        placeholder="Search…"
        value={query}
        onValueChange={onQueryChange}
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
                onClick={() => onJump(section.id)}
              >
                <SectionIcon icon={SECTION_VIEWS[section.id]!.icon} />
                {section.title}
              </button>
            ))}
          </div>
        ))}
      </nav>
    </aside>
  );
}

/** One heading of the settings with the forms of its sections. */
function SettingsCategory({
  group,
  sectionProps,
}: {
  group: SettingsGroup;
  sectionProps: SectionProps & { javaKey: number };
}) {
  return (
    <section className="settings-category">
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
              section.id === "accounts" ? "settings-controls settings-account" : "settings-controls"
            }
          >
            {SECTION_VIEWS[section.id]!.render(sectionProps)}
          </div>
        </section>
      ))}
    </section>
  );
}

/** The section at the top of the scrolled settings, and a jump that brings one there. A section
 * chosen near the end, which cannot scroll up to the top, stays the current one until the player
 * scrolls on. */
function useSectionInView(scroll: RefObject<HTMLDivElement | null>) {
  const [current, setCurrent] = useState("accounts");
  const jumpedTo = useRef<number | null>(null);
  const jump = (id: string) => {
    setCurrent(id);
    const area = scroll.current;
    const target = area?.querySelector<HTMLElement>(`[data-section="${id}"]`);
    if (!area || !target) return;
    area.scrollTop += target.getBoundingClientRect().top - area.getBoundingClientRect().top - 24;
    jumpedTo.current = area.scrollTop;
  };
  const onScroll = () => {
    const area = scroll.current;
    if (!area) return;
    if (area.scrollTop === jumpedTo.current) return;
    jumpedTo.current = null;
    const top = area.getBoundingClientRect().top;
    const tops = [...area.querySelectorAll<HTMLElement>("[data-section]")].map((element) => ({
      id: element.dataset.section!,
      top: element.getBoundingClientRect().top - top,
    }));
    const id = currentSection(tops, { atEnd: scrolledToEnd(area) });
    if (id) setCurrent(id);
  };
  return { current, jump, onScroll };
}
