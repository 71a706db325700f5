import { Menu } from "@base-ui/react/menu";
import { useRef } from "react";
import { useOpenSettings } from "../settings/settingsContext";
import { PREVIEW_ACCOUNTS, selectionBlocked } from "../../store/auth";
import {
  isDesignPreview,
  useAuth,
  useLauncherActions,
  useReadiness,
  useShownProfile,
  useSocial,
} from "../../store/provider";
import { AssetIcon } from "../../ui/icons";
import { Avatar } from "./Avatar";
import { nameplateDescription, shownAvailability } from "./presence";
import { StatusMenu } from "./StatusMenu";

/**
 * Who is signed in, switching, adding and managing accounts. The toolbar form is a compact
 * button; the nameplate form sits above the player's skin and also shows and sets presence.
 */
export function AccountMenu({ nameplate = false }: { nameplate?: boolean }) {
  const launcher = useLauncherActions();
  const auth = launcher.auth;
  const preview = isDesignPreview();
  const openSettings = useOpenSettings();
  const readiness = useReadiness();
  const profile = useShownProfile();
  const accounts = useAuth((data) => data.session?.accounts ?? []);
  const { busy, restoring, blockedSelection, error, adding, previewAccount } = useAuth((data) => ({
    busy: data.running !== undefined,
    restoring: data.restoring,
    blockedSelection: selectionBlocked(data),
    error: data.error,
    adding: data.adding,
    previewAccount: data.previewAccount,
  }));
  const social = useSocial();
  const deferred = useRef<(() => void) | undefined>(undefined);
  const blocked = busy || restoring;
  const list = preview
    ? PREVIEW_ACCOUNTS.map((account) => ({
        profile: account,
        remembered: true,
        needs_sign_in: false,
      }))
    : accounts;
  const selected = preview ? previewAccount : profile?.uuid;
  const shown = preview
    ? PREVIEW_ACCOUNTS.find((account) => account.uuid === previewAccount)
    : (list.find((choice) => choice.profile.uuid === selected)?.profile ?? profile);
  const name = shown?.name;
  const text =
    name ?? (restoring ? "Loading account…" : list.length > 0 ? "Choose account" : "Sign in");
  const shownReadiness = preview ? "ready" : readiness;
  const label = name ? `Account menu for ${name}` : "Account menu";
  return (
    <Menu.Root
      onOpenChangeComplete={(open) => {
        if (open) return;
        const action = deferred.current;
        deferred.current = undefined;
        action?.();
      }}
    >
      {nameplate ? (
        <Menu.Trigger
          className="profile-nameplate"
          aria-label={label}
          aria-description={nameplateDescription(shownReadiness, social)}
        >
          <span
            className="profile-presence"
            data-readiness={shownReadiness}
            data-availability={shownReadiness === "ready" ? shownAvailability(social) : undefined}
          />
          <Avatar profile={shown} />
          <span className="account-name">{text}</span>
        </Menu.Trigger>
      ) : (
        <Menu.Trigger
          className="toolbar-account"
          aria-label={label}
          data-readiness={shownReadiness}
        >
          <Avatar profile={shown} />
          <span className="account-name">{text}</span>
          <AssetIcon icon="iteration/imgKeyboardArrowDown.svg" className="account-chevron" />
        </Menu.Trigger>
      )}
      <Menu.Portal>
        <Menu.Positioner
          className="account-menu-positioner"
          align={nameplate ? "center" : "end"}
          sideOffset={nameplate ? 3 : 8}
          collisionPadding={12}
        >
          <Menu.Popup className={nameplate ? "account-menu nameplate-menu" : "account-menu"}>
            <Menu.Group>
              <Menu.GroupLabel className={nameplate ? "sr-only" : "account-menu-label"}>
                Minecraft accounts
              </Menu.GroupLabel>
              <Menu.RadioGroup
                value={selected ?? ""}
                onValueChange={(uuid: string) => {
                  const choice = list.find((held) => held.profile.uuid === uuid);
                  if (!choice || choice.needs_sign_in) return;
                  auth.select(uuid);
                }}
              >
                {list.map((choice) => (
                  <Menu.RadioItem
                    key={choice.profile.uuid}
                    value={choice.profile.uuid}
                    className="account-menu-item account-choice"
                    closeOnClick
                    disabled={!preview && (choice.needs_sign_in ? blocked : blockedSelection)}
                    onClick={() => {
                      if (choice.needs_sign_in) deferred.current = () => auth.begin("launcher");
                    }}
                  >
                    <Avatar profile={choice.profile} />
                    <span className="account-choice-copy">
                      <span>{choice.profile.name}</span>
                      {choice.needs_sign_in ? (
                        <span className="account-choice-detail">Sign in again</span>
                      ) : !choice.remembered ? (
                        <span className="account-choice-detail">This session only</span>
                      ) : null}
                    </span>
                    <Menu.RadioItemIndicator className="account-selected">
                      ✓
                    </Menu.RadioItemIndicator>
                  </Menu.RadioItem>
                ))}
              </Menu.RadioGroup>
              {list.length === 0 ? (
                <p className="account-menu-empty">No accounts added yet.</p>
              ) : null}
            </Menu.Group>
            {nameplate && social.signedIn ? (
              <>
                <Menu.Separator className="menu-separator" />
                <StatusMenu social={social} blocked={!preview && blocked} />
              </>
            ) : null}
            <Menu.Separator className="menu-separator" />
            <Menu.Item
              className="account-menu-item account-menu-action"
              disabled={!preview && blocked}
              onClick={() => (deferred.current = () => auth.begin("launcher"))}
            >
              <AssetIcon icon="add.svg" size={16} />
              Add account
            </Menu.Item>
            <Menu.Item
              className="account-menu-item account-menu-action"
              aria-haspopup="dialog"
              onClick={() => (deferred.current = openSettings)}
            >
              <AssetIcon icon="settings.svg" size={16} />
              Manage accounts
            </Menu.Item>
            {error !== "" && adding === null ? (
              <p className="account-menu-error" role="alert">
                {error}
              </p>
            ) : null}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
