// The page that stands in for an instance page while a modpack install of that instance is
// unfinished, and the dialog that moves a linked instance to another pack version.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { Instance, PackLink, VersionRecord } from "../../bridge/records";
import { openDialog } from "../../bridge/shell";
import {
  missingManualFiles,
  packProgressBar,
  packProgressPercent,
  packStatusLabel,
  packTransferRate,
  type PackInstall,
} from "../../lib/packInstalls";
import { useLauncherActions } from "../../store/provider";
import { Button, Select } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { ProgressBar } from "../../ui/display";
import { DesignAsset, InstanceArtwork } from "../../ui/icons";
import { ProviderBadge, versionOption } from "../../ui/tags";
import { InstanceMoreMenu } from "../instance-actions/InstanceActionsMenu";
import { ManualFilesList } from "../notifications/installPieces";

export const sourceProvider = (install: Pick<PackInstall, "source">) =>
  "local" in install.source ? null : "curseforge" in install.source ? "curseforge" : "modrinth";

export function PackInstallPage({ install }: { install: PackInstall }) {
  const launcher = useLauncherActions();
  const navigate = useNavigate();
  const working = install.state === "working";
  const percent = packProgressPercent(install);
  const meter = packProgressBar(install);
  const rate = packTransferRate(install);
  const phase = install.progress.phase;
  const manual = install.progress.manual_files ?? [];
  const statusText = install.state === "failed" ? "Installation failed" : packStatusLabel(install);
  const remove = async () => {
    const removed = await launcher.packs.dismiss(install.id);
    if (removed && install.target === undefined) void navigate({ to: "/" });
  };
  return (
    <main className="content-page instance-page">
      <article className="instance-editor pack-install-page">
        <header className="instance-heading">
          <div className="instance-title">
            <span className="instance-header-art pack-install-art" aria-hidden="true">
              <InstanceArtwork
                source={install.icon}
                fallback={<DesignAsset name="imgImagesmode.svg" />}
              />
              <span className="instance-tile-transfer">
                {percent}%
                <ProgressBar meter={{ value: percent, max: 100, label: "" }} paused={!working} />
              </span>
            </span>
            <div className="instance-title-copy">
              <h1>{install.title}</h1>
              <p className="pack-source-line hint">
                <ProviderBadge provider={sourceProvider(install)} />
                {install.version ? <span> · {install.version}</span> : null}
              </p>
            </div>
          </div>
          <div className="instance-header-actions">
            {working && phase !== "saving" ? (
              <Button
                disabled={!phase || install.pauseRequested}
                onClick={() => void launcher.packs.pause(install.id)}
              >
                Pause installation
              </Button>
            ) : null}
            {install.state === "paused" || install.state === "failed" ? (
              <Button variant="primary" onClick={() => launcher.packs.retry(install)}>
                {install.state === "paused" ? "Resume installation" : "Retry installation"}
              </Button>
            ) : null}
            <InstanceMoreMenu
              instanceId={install.id}
              extraItems={null}
              removeLabel={install.target !== undefined ? "Cancel version change" : "Remove"}
              removeDisabled={working}
              onRemove={() => void remove()}
            />
          </div>
        </header>
        <section className="pack-install-card" aria-label="Pack installation">
          <div className="pack-install-summary">
            <strong role="status">{statusText}</strong>
            {meter ? (
              <span className="hint">
                {meter.label}
                {rate ? ` · ${rate.left}` : ""}
              </span>
            ) : null}
          </div>
          {working || meter ? <ProgressBar meter={meter} paused={!working} /> : null}
          {install.error ? (
            <p role="alert" className="error">
              {install.error}
            </p>
          ) : null}
        </section>
        {working && manual.length > 0 ? (
          <section className="pack-install-card pack-manual-card" aria-labelledby="pack-manual">
            <h2 id="pack-manual">
              Manual downloads{" "}
              <span className="hint">
                {manual.length - missingManualFiles(install)} / {manual.length}
              </span>
            </h2>
            <ManualFilesList files={manual} onImported={() => undefined} watching />
          </section>
        ) : null}
      </article>
    </main>
  );
}

/** Whether a linked instance can move to another pack version: a catalogue pack needs its
 * project, a pack from a local archive takes another archive. */
export const packVersionChangeable = (pack: PackLink | null | undefined) =>
  !!pack && (!pack.provider || !!pack.project_id);

/** The pack version of a linked instance in its heading: a button that opens the version dialog
 * when the version can change, otherwise the version as text. */
export function PackVersion({
  pack,
  disabled,
  onChange,
}: {
  pack: PackLink;
  disabled: boolean;
  onChange: () => void;
}) {
  if (!packVersionChangeable(pack))
    return pack.version ? <span className="instance-pack-version">Pack {pack.version}</span> : null;
  return (
    <span className="instance-pack-version">
      <Button
        variant="text"
        className="pack-version-trigger"
        aria-label={`Change modpack version, currently ${pack.version ?? "unknown"}`}
        aria-haspopup="dialog"
        disabled={disabled}
        onClick={onChange}
      >
        {pack.version ? `Pack ${pack.version}` : "Pack version"} <span aria-hidden="true">›</span>
      </Button>
    </span>
  );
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
  const [versions, setVersions] = useState<VersionRecord[]>([]);
  const [chosen, setChosen] = useState("");
  const [path, setPath] = useState("");
  const [error, setError] = useState("");
  const [loading, setLoading] = useState(false);
  const [retries, setRetries] = useState(0);
  useEffect(() => {
    if (!open) return;
    setPath("");
    if (!provider || !pack?.project_id) return;
    let alive = true;
    setVersions([]);
    setChosen("");
    setError("");
    setLoading(true);
    commands
      .providerVersions(provider, pack.project_id, null)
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
  }, [open, provider, pack?.project_id, retries]);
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
              <Button variant="text" onClick={() => setRetries((count) => count + 1)}>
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
