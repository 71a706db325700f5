import { useNavigate } from "@tanstack/react-router";
import { useRef, useState, type RefObject } from "react";
import * as commands from "../../bridge/commands";
import type { GameVersion } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { useLauncher, useLauncherActions } from "../../store/provider";
import { Button, TextField } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { ConfirmDialog, DialogFrame } from "../../ui/dialogs";
import { useBusyRunner } from "./useBusyRunner";

/** The new-instance dialog. Closing it hands focus back to `opener` (the control that opened
 * it; a clicked button does not keep focus in every engine), or, once an instance was created,
 * to the heading of its page. */
export function CreateInstanceDialog({
  open,
  opener,
  onClose,
}: {
  open: boolean;
  opener?: RefObject<HTMLElement | null>;
  onClose: () => void;
}) {
  const launcher = useLauncherActions();
  const navigate = useNavigate();
  const catalog = useLauncher((data) => data.catalog);
  const [name, setName] = useState("");
  const [version, setVersion] = useState("");
  const [confirming, setConfirming] = useState(false);
  const created = useRef<string | undefined>(undefined);
  const nameField = useRef<HTMLInputElement>(null);
  const { busy, error, run } = useBusyRunner();
  const releases = catalog.versions.filter((entry) => entry.kind === "release");
  const newest = releases[0]?.id ?? "";
  const chosen = version || newest;
  const canCreate = !busy && name.trim() !== "" && releases.some((entry) => entry.id === chosen);
  const requestClose = () => {
    if (busy) return;
    if (name.trim() !== "" || (version !== "" && version !== newest)) setConfirming(true);
    else onClose();
  };
  const submit = () =>
    void run(async () => {
      const instance = await commands.createInstance(name.trim(), chosen);
      launcher.upsert(instance);
      created.current = instance.id;
      onClose();
    });
  return (
    <>
      <DialogFrame
        open={open}
        title="Create an instance"
        onClose={requestClose}
        initialFocus={nameField}
        finalFocus={() => (created.current ? false : opener?.current)}
        onClosed={() => {
          setName("");
          setVersion("");
          setConfirming(false);
          const id = created.current;
          created.current = undefined;
          if (id)
            void navigate({
              to: "/instances/$instanceId",
              params: { instanceId: id },
              search: { tab: "settings" },
            }).then(() => focusPageHeading(id));
        }}
      >
        {isNative() ? (
          <CreateInstanceForm
            nameField={nameField}
            name={name}
            chosen={chosen}
            releases={releases}
            catalog={catalog}
            busy={busy}
            error={error}
            onNameChange={setName}
            onVersionChange={setVersion}
            onSubmit={submit}
            canCreate={canCreate}
          />
        ) : (
          <p className="notice">Open the desktop app to create an instance.</p>
        )}
      </DialogFrame>
      <ConfirmDialog
        open={confirming}
        title="Discard this instance draft?"
        description="Your new instance hasn’t been created."
        onCancel={() => setConfirming(false)}
        onConfirm={() => {
          setConfirming(false);
          onClose();
        }}
      />
    </>
  );
}

/** Focuses the heading of instance `id`'s page once that page shows it. */
function focusPageHeading(id: string) {
  const deadline = Date.now() + 2000;
  const attempt = () => {
    const heading = document.querySelector<HTMLElement>(
      `.instance-heading[data-instance="${CSS.escape(id)}"] h1`,
    );
    if (heading) heading.focus();
    else if (Date.now() < deadline) requestAnimationFrame(attempt);
  };
  attempt();
}

/** The release versions offered, newest first and marked so; a chosen version that is no longer
 * listed stays on top. */
function versionOptions(releases: readonly GameVersion[], chosen: string) {
  const options = releases.map((entry, index) => ({
    value: entry.id,
    label: index === 0 ? `${entry.id} (latest release)` : entry.id,
  }));
  if (chosen && !releases.some((entry) => entry.id === chosen))
    options.unshift({ value: chosen, label: chosen });
  return options;
}

function CreateInstanceForm({
  nameField,
  name,
  chosen,
  releases,
  catalog,
  busy,
  error,
  canCreate,
  onNameChange,
  onVersionChange,
  onSubmit,
}: {
  nameField: RefObject<HTMLInputElement | null>;
  name: string;
  chosen: string;
  releases: readonly GameVersion[];
  catalog: { loading: boolean; error: string };
  busy: boolean;
  error: string;
  canCreate: boolean;
  onNameChange: (name: string) => void;
  onVersionChange: (version: string) => void;
  onSubmit: () => void;
}) {
  const options = versionOptions(releases, chosen);
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        if (canCreate) onSubmit();
      }}
    >
      <TextField
        ref={nameField}
        label="Instance name"
        required
        placeholder="e.g. Survival"
        disabled={busy}
        value={name}
        onChange={(event) => onNameChange(event.target.value)}
      />
      <Select
        label="Minecraft version"
        showLabel
        value={chosen}
        options={options}
        onValueChange={onVersionChange}
        disabled={busy || releases.length === 0 || (catalog.loading && options.length === 0)}
        placeholder={catalog.loading ? "Loading versions…" : "Select a version"}
      />
      {error ? (
        <p className="error" role="alert">
          {error}
        </p>
      ) : null}
      {catalog.error ? (
        <p className="error" role="alert">
          {catalog.error}
        </p>
      ) : null}
      <div className="actions">
        <Button variant="primary" type="submit" disabled={!canCreate}>
          {busy ? "Creating…" : "Create instance"}
        </Button>
      </div>
    </form>
  );
}
