// The dialog that moves a linked instance to another version of its modpack: a version of its
// catalogue project, or another archive for a pack installed from one.
import { useEffect, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Instance, CatalogueProvider, VersionRecord } from "../../bridge/records";
import { openDialog } from "../../bridge/shell";
import { useLauncherActions } from "../../store/provider";
import { Button } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { DialogFrame } from "../../ui/dialogs";
import { versionOption } from "../../ui/tags";

/** The versions of the pack's project, read each time the dialog opens or the player retries;
 * the newest release is chosen first. */
function usePackVersions(
  open: boolean,
  provider: CatalogueProvider | null,
  projectId: string | null,
) {
  const [versions, setVersions] = useState<VersionRecord[]>([]);
  const [chosen, setChosen] = useState("");
  const [error, setError] = useState("");
  const [loading, setLoading] = useState(false);
  const [retries, setRetries] = useState(0);
  useEffect(() => {
    if (!open || !provider || !projectId) return;
    let alive = true;
    setVersions([]);
    setChosen("");
    setError("");
    setLoading(true);
    commands
      .providerVersions(provider, projectId, null)
      .then(
        (list) => {
          if (!alive) return;
          setVersions(list);
          setChosen(
            (list.find((version) => version.version_type === "release") ?? list[0])?.id ?? "",
          );
        },
        (failure: unknown) => alive && setError(errorText(failure)),
      )
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, [open, provider, projectId, retries]);
  const retry = () => setRetries((count) => count + 1);
  return { versions, chosen, setChosen, error, setError, loading, retry };
}

export function ChangePackVersionDialog({
  instance,
  open,
  onClose,
}: {
  instance: Instance;
  open: boolean;
  onClose: () => void;
}) {
  const launcher = useLauncherActions();
  const pack = instance.pack;
  const provider = pack?.provider ?? null;
  const { versions, chosen, setChosen, error, setError, loading, retry } = usePackVersions(
    open,
    provider,
    pack?.project_id ?? null,
  );
  const [path, setPath] = useState("");
  useEffect(() => {
    if (open) setPath("");
  }, [open]);
  const installedChosen = !!provider && chosen !== "" && chosen === pack?.release_id;
  const disabled = provider ? chosen === "" || loading || installedChosen : path === "";
  const confirm = () => {
    if (disabled) return;
    const version = versions.find((entry) => entry.id === chosen);
    launcher.packs.start({
      target: instance.id,
      title: instance.name,
      icon: instance.icon_url ?? undefined,
      version: provider ? version?.name : undefined,
      source:
        provider === "curseforge"
          ? { curseforge: chosen }
          : provider === "modrinth"
            ? { modrinth: chosen }
            : { local: path },
    });
    onClose();
  };
  const choose = async () => {
    try {
      const picked = await openDialog({
        title: "Choose modpack archive",
        filters: [{ name: "Modpack", extensions: ["mrpack", "zip"] }],
      });
      if (picked !== null) setPath(picked);
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  return (
    <DialogFrame open={open} title="Change modpack version" onClose={onClose}>
      <div className="pack-version-fields">
        <p className="hint">
          {pack?.name}
          {pack?.version ? ` · Installed: ${pack.version}` : ""}
        </p>
        {provider ? (
          <Select
            label="Modpack version"
            showLabel
            popupClassName="pack-version-popup"
            value={chosen}
            disabled={loading || versions.length === 0}
            placeholder={loading ? "Loading versions…" : "No versions available"}
            options={versions.map((version) => versionOption(version, "pack"))}
            onValueChange={setChosen}
          />
        ) : (
          <Button onClick={() => void choose()}>
            {path ? path.split(/[\\/]/).pop() : "Choose modpack archive…"}
          </Button>
        )}
        {error ? (
          <p role="alert" className="error">
            {error}{" "}
            {provider ? (
              <Button variant="text" onClick={retry}>
                Retry
              </Button>
            ) : null}
          </p>
        ) : null}
      </div>
      <div className="actions">
        <Button onClick={onClose}>Cancel</Button>
        <Button variant="primary" disabled={disabled} onClick={confirm}>
          {installedChosen ? "Already installed" : "Change version"}
        </Button>
      </div>
    </DialogFrame>
  );
}
