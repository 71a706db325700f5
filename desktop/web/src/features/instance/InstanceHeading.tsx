// The head of an instance page: its art and name, the game, loader and modpack it runs, its play
// time, and the actions beside them.
import type { ReactNode } from "react";
import type { Instance, Status } from "../../bridge/records";
import { formatPlaytimeLong, formatPlaytimeShort } from "../../lib/format";
import { labelForm } from "../../lib/tags";
import { Tooltip } from "../../ui/feedback";
import { DesignAsset, InstanceArtwork, ProviderIcon } from "../../ui/icons";
import { UnlinkButton } from "../content/UnlinkButton";
import { PackVersion } from "../packs/PackVersion";
import { TruncatedText } from "../../ui/text";

/** What the page lets the player do with the modpack of a linked instance. */
export interface PackControls {
  /** Whether the version may not change now: the instance is busy, running or edited. */
  changeDisabled: boolean;
  onChangeVersion: () => void;
  /** Asks to unlink; absent while unlinking is not possible. */
  onUnlink: (() => void) | undefined;
}

export function InstanceHeading({
  instance,
  status,
  pack,
  actions,
}: {
  instance: Instance;
  status: Status | undefined;
  pack: PackControls;
  actions: ReactNode;
}) {
  return (
    <header className="instance-heading" data-instance={instance.id}>
      <div className="instance-title">
        <span className="instance-header-art" aria-hidden="true">
          <InstanceArtwork
            source={instance.icon_url}
            fallback={<DesignAsset name="imgImagesmode.svg" />}
          />
        </span>
        <div className="instance-title-copy">
          <h1 tabIndex={-1}>
            <TruncatedText text={instance.name} />
          </h1>
          <p className="instance-metadata hint">
            <span>
              Minecraft {instance.game_version} ·{" "}
              {instance.loader.kind === "neoforge" ? "NeoForge" : labelForm(instance.loader.kind)}
            </span>
            {instance.pack ? <PackLine pack={instance.pack} controls={pack} /> : null}
            {status ? <Playtime status={status} /> : null}
          </p>
        </div>
      </div>
      <div className="instance-header-actions">{actions}</div>
    </header>
  );
}

function PackLine({
  pack,
  controls,
}: {
  pack: NonNullable<Instance["pack"]>;
  controls: PackControls;
}) {
  return (
    <>
      {pack.provider ? (
        <span className={`pack-provider provider-${pack.provider}`}>
          <ProviderIcon provider={pack.provider} />
          {pack.provider === "modrinth" ? "Modrinth" : "CurseForge"}
        </span>
      ) : (
        <span className="pack-provider">Local archive</span>
      )}
      <PackVersion
        pack={pack}
        disabled={controls.changeDisabled}
        onChange={controls.onChangeVersion}
      />
      <UnlinkButton packName={pack.name} onUnlink={controls.onUnlink} />
    </>
  );
}

function Playtime({ status }: { status: Status }) {
  return (
    <Tooltip
      content={status.has_played ? formatPlaytimeLong(status.playtime_seconds) : "Never played"}
    >
      <span className="instance-playtime" tabIndex={0}>
        <svg
          width="14"
          height="14"
          viewBox="0 0 24 24"
          fill="none"
          stroke="currentColor"
          strokeWidth="1.7"
          strokeLinecap="round"
          aria-hidden="true"
        >
          <circle cx="12" cy="12" r="9" />
          <path d="M12 7v5l3 2" />
        </svg>
        {status.has_played ? `${formatPlaytimeShort(status.playtime_seconds)} played` : "Never"}
      </span>
    </Tooltip>
  );
}
