import { useState } from "react";
import type { AccountChoice } from "../../bridge/records";
import { PREVIEW_ACCOUNTS, selectionBlocked } from "../../store/auth";
import {
  isDesignPreview,
  useAuth,
  useLauncher,
  useLauncherActions,
  useShownProfile,
} from "../../store/provider";
import { Button, IconButton } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { Tooltip } from "../../ui/feedback";
import { AssetIcon } from "../../ui/icons";
import { isNative } from "../../bridge/wire";
import { Avatar } from "../account/Avatar";

function AccountRows({
  accounts,
  selected,
  selectDisabled,
  removeDisabled,
  addDisabled,
  onSelect,
  onRemove,
  onAdd,
}: {
  accounts: readonly AccountChoice[];
  selected: string | undefined;
  selectDisabled: boolean;
  removeDisabled: boolean;
  addDisabled: boolean;
  onSelect: (uuid: string) => void;
  onRemove: (choice: AccountChoice) => void;
  onAdd: () => void;
}) {
  return (
    <ul className="managed-accounts" aria-label="Minecraft accounts">
      {accounts.map((choice) => {
        const active = choice.profile.uuid === selected;
        return (
          <li
            key={choice.profile.uuid}
            className="managed-account"
            data-selected={active ? "" : undefined}
          >
            <button
              type="button"
              className="managed-account-select"
              aria-pressed={active}
              disabled={selectDisabled}
              onClick={() => !active && onSelect(choice.profile.uuid)}
            >
              <Avatar profile={choice.profile} />
              <span className="managed-account-copy">
                <span>{choice.profile.name}</span>
                {choice.needs_sign_in ? (
                  <span className="hint">Sign in again to use this account</span>
                ) : !choice.remembered ? (
                  <span className="hint">This session only</span>
                ) : null}
              </span>
            </button>
            <Tooltip content={`Remove ${choice.profile.name}`}>
              <IconButton
                className="managed-account-remove"
                aria-label={`Remove ${choice.profile.name}`}
                disabled={removeDisabled}
                onClick={() => onRemove(choice)}
              >
                <AssetIcon icon="settings/imgDelete.svg" size={14} />
              </IconButton>
            </Tooltip>
          </li>
        );
      })}
      <li>
        <button
          type="button"
          className="managed-account-add"
          disabled={addDisabled}
          onClick={onAdd}
        >
          <AssetIcon icon="settings/imgPersonAdd.svg" />
          Add account
        </button>
      </li>
    </ul>
  );
}

function RemoveDialog({
  choice,
  present,
  blocked,
  onClose,
  onRemove,
}: {
  choice: AccountChoice | undefined;
  present: boolean;
  blocked: boolean;
  onClose: () => void;
  onRemove: () => Promise<boolean>;
}) {
  const [removing, setRemoving] = useState(false);
  const locked = removing || blocked;
  const [shown, setShown] = useState(choice);
  if (choice && choice !== shown) setShown(choice);
  const name = shown?.profile.name ?? "";
  return (
    <DialogFrame
      open={choice !== undefined}
      title="Remove account?"
      onClose={() => !locked && onClose()}
      onClosed={() => setShown(undefined)}
    >
      <p>Remove {name} from Project Orvane? You can sign in again later.</p>
      <div className="actions">
        <Button disabled={locked} onClick={onClose} autoFocus>
          Cancel
        </Button>
        <Button
          className="danger-button"
          disabled={locked || !present}
          onClick={async () => {
            setRemoving(true);
            const removed = await onRemove();
            setRemoving(false);
            if (removed) onClose();
          }}
        >
          Remove account
        </Button>
      </div>
    </DialogFrame>
  );
}

/** The accounts section of the launcher settings. */
export function AccountManagement() {
  const preview = isDesignPreview();
  if (preview) return <PreviewAccounts />;
  if (!isNative())
    return <p className="settings-note">Microsoft sign-in is available in the desktop app.</p>;
  return <NativeAccounts />;
}

function NativeAccounts() {
  const auth = useLauncherActions().auth;
  const profile = useShownProfile();
  const data = useAuth((held) => ({
    session: held.session,
    busy: held.running !== undefined,
    restoring: held.restoring,
    reconnecting: held.reconnecting,
    blockedSelection: selectionBlocked(held),
    error: held.error,
    adding: held.adding,
  }));
  const anyRunning = useLauncher((held) =>
    [...held.statuses.values()].some((status) => status.phase === "running"),
  );
  const [removing, setRemoving] = useState<AccountChoice | undefined>();
  const accounts = data.session?.accounts ?? [];
  const blocked = data.busy || data.restoring;
  const canRetrySave =
    !!data.session?.account && data.session.remember_enabled && !data.session.remembered;
  return (
    <section className="account-management" aria-label="Microsoft accounts">
      {anyRunning ? <p className="hint">Running games keep their account.</p> : null}
      {data.restoring ? <p role="status">Connecting {profile?.name ?? "saved account"}…</p> : null}
      {data.reconnecting ? <p role="status">Couldn’t connect. Retrying sign-in…</p> : null}
      {accounts.length === 0 && !data.restoring ? <p>No accounts added yet.</p> : null}
      <AccountRows
        accounts={accounts}
        selected={profile?.uuid}
        selectDisabled={data.blockedSelection}
        removeDisabled={blocked}
        addDisabled={blocked}
        onSelect={(uuid) => auth.select(uuid)}
        onRemove={setRemoving}
        onAdd={() => auth.begin("settings")}
      />
      <RemoveDialog
        choice={removing}
        present={
          !!removing && accounts.some((choice) => choice.profile.uuid === removing.profile.uuid)
        }
        blocked={blocked}
        onClose={() => setRemoving(undefined)}
        onRemove={() => auth.remove(removing!.profile.uuid)}
      />
      {data.session?.notice ? (
        <p className="notice" role="status">
          {data.session.notice}
        </p>
      ) : null}
      {canRetrySave ? (
        <Button disabled={blocked} onClick={() => void auth.remember()}>
          Retry saving sign-in
        </Button>
      ) : null}
      {data.error !== "" && data.adding === null ? (
        <div className="account-error">
          <p className="error" role="alert">
            {data.error}
          </p>
          <div className="actions">
            <Button disabled={blocked} onClick={() => auth.restore()}>
              Retry connection
            </Button>
            <Button disabled={blocked} onClick={() => auth.begin("settings")}>
              Sign in again
            </Button>
          </div>
        </div>
      ) : null}
    </section>
  );
}

function PreviewAccounts() {
  const auth = useLauncherActions().auth;
  const selected = useAuth((data) => data.previewAccount);
  const [accounts, setAccounts] = useState<AccountChoice[]>(() =>
    PREVIEW_ACCOUNTS.map((profile) => ({ profile, remembered: true, needs_sign_in: false })),
  );
  const [removing, setRemoving] = useState<AccountChoice | undefined>();
  return (
    <section className="account-management" aria-label="Microsoft accounts">
      {accounts.length === 0 ? <p>No accounts added yet.</p> : null}
      <AccountRows
        accounts={accounts}
        selected={selected}
        selectDisabled={false}
        removeDisabled={false}
        addDisabled={false}
        onSelect={(uuid) => auth.select(uuid)}
        onRemove={setRemoving}
        onAdd={() => auth.begin("settings")}
      />
      <RemoveDialog
        choice={removing}
        present={!!removing}
        blocked={false}
        onClose={() => setRemoving(undefined)}
        onRemove={async () => {
          setAccounts((list) =>
            list.filter((choice) => choice.profile.uuid !== removing?.profile.uuid),
          );
          return true;
        }}
      />
    </section>
  );
}
