// The page that stands in for an instance page while a modpack install of that instance is
// unfinished.
import { useNavigate } from "@tanstack/react-router";
import {
  missingManualFiles,
  packPercentMeter,
  packProgressBar,
  packStateText,
  packTransferRate,
  sourceProvider,
  type PackInstall,
} from "../../lib/packInstalls";
import { useLauncherActions } from "../../store/provider";
import { Button } from "../../ui/controls";
import { ProgressBar } from "../../ui/display";
import { DesignAsset, InstanceArtwork } from "../../ui/icons";
import { ProviderBadge } from "../../ui/tags";
import { InstanceMoreMenu } from "../instance-actions/InstanceActionsMenu";
import { TransferOverlay } from "../home/InstanceTile";
import { ManualFilesList } from "../notifications/installPieces";
import { TruncatedText } from "../../ui/text";

export function PackInstallPage({ install }: { install: PackInstall }) {
  const working = install.state === "working";
  const manual = install.progress.manual_files ?? [];
  return (
    <main className="content-page instance-page">
      <article className="instance-editor pack-install-page">
        <PackInstallHeading install={install} />
        <PackInstallSummary install={install} />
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

/** The install's art with its progress, its name and source, and pause, resume or removal. */
function PackInstallHeading({ install }: { install: PackInstall }) {
  const launcher = useLauncherActions();
  const navigate = useNavigate();
  const working = install.state === "working";
  const phase = install.progress.phase;
  const remove = async () => {
    const removed = await launcher.packs.dismiss(install.id);
    if (removed && install.target === undefined) void navigate({ to: "/" });
  };
  return (
    <header className="instance-heading">
      <div className="instance-title">
        <span className="instance-header-art pack-install-art" aria-hidden="true">
          <InstanceArtwork
            source={install.icon}
            fallback={<DesignAsset name="imgImagesmode.svg" />}
          />
          <TransferOverlay meter={packPercentMeter(install)} paused={!working} />
        </span>
        <div className="instance-title-copy">
          <h1>
            <TruncatedText text={install.title} />
          </h1>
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
  );
}

/** What the install does now, how far it has come and what went wrong. */
function PackInstallSummary({ install }: { install: PackInstall }) {
  const working = install.state === "working";
  const meter = packProgressBar(install);
  const rate = packTransferRate(install);
  const statusText = packStateText(install);
  return (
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
  );
}
