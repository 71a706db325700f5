import { useState, type CSSProperties, type ReactNode } from "react";
import drawings from "virtual:action-icons";
import { acceptProviderIcon } from "../lib/providerIcon";
import { assetIcons, type ActionIconName, type AssetKey } from "./icons/table";

export type { ActionIconName, AssetKey };

/** A line drawing of the action icon set, stroked in the current colour. */
export function ActionIcon({
  name,
  className,
}: {
  name: ActionIconName | string;
  className?: string;
}) {
  const drawing = drawings[name];
  const filled = drawing?.filled === true;
  return (
    <svg
      className={className ? `action-icon ${className}` : "action-icon"}
      width={16}
      height={16}
      viewBox="0 0 24 24"
      fill={filled ? "currentColor" : "none"}
      stroke={filled ? "none" : "currentColor"}
      strokeWidth={1.7}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      // The markup comes from the build's icon table, never from outside data.
      dangerouslySetInnerHTML={{ __html: drawing?.markup ?? "" }}
    />
  );
}

/** A small stroked glyph of one path, drawn in the current colour: chevrons, crosses, marks. */
export function LineGlyph({
  d,
  size,
  box = size,
  weight = 1.7,
  className,
}: {
  d: string;
  size: number;
  box?: number;
  weight?: number;
  className?: string;
}) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox={`0 0 ${box} ${box}`}
      fill="none"
      stroke="currentColor"
      strokeWidth={weight}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d={d} />
    </svg>
  );
}

/** A single-colour icon file drawn as a mask in the current text colour. */
export function AssetIcon({
  icon,
  className,
  size,
}: {
  icon: AssetKey;
  className?: string;
  size?: number;
}) {
  const entry = assetIcons[icon];
  const style = {
    "--asset-width": `${size ?? entry.width}px`,
    "--asset-height": `${size ?? entry.height}px`,
    maskImage: `url("/assets/icons/${entry.file}.svg")`,
    WebkitMaskImage: `url("/assets/icons/${entry.file}.svg")`,
  } as CSSProperties;
  return (
    <span
      className={className ? `asset-icon ${className}` : "asset-icon"}
      data-icon={entry.file}
      aria-hidden="true"
      style={style}
    />
  );
}

/** A design picture: a mask icon when the table names it, else one of our own pictures. */
export function DesignAsset({
  name,
  className,
  alt = "",
}: {
  name: string;
  className?: string;
  alt?: string;
}) {
  const classes = className ? `design-asset ${className}` : "design-asset";
  const key = `iteration/${name}`;
  if (key in assetIcons) return <AssetIcon icon={key as AssetKey} className={classes} />;
  return (
    <img className={classes} src={`/assets/figma/iteration/${name}`} alt={alt} draggable={false} />
  );
}

const failedArtwork = new Set<string>();

/** An instance's or project's picture, only from the provider image hosts. */
export function InstanceArtwork({
  source,
  fallback,
}: {
  source: string | null | undefined;
  fallback: ReactNode;
}) {
  const accepted = acceptProviderIcon(source);
  const [, setFailures] = useState(0);
  if (!accepted || failedArtwork.has(accepted)) return <>{fallback}</>;
  return (
    <img
      className="instance-artwork"
      src={accepted}
      alt=""
      draggable={false}
      decoding="async"
      referrerPolicy="no-referrer"
      onError={() => {
        failedArtwork.add(accepted);
        setFailures((n) => n + 1);
      }}
    />
  );
}

export function ActivityArt({
  source,
  fallback = "cube",
  badge,
}: {
  source?: string | null;
  fallback?: ActionIconName;
  badge?: string;
}) {
  return (
    <span className="activity-art" aria-hidden="true">
      <InstanceArtwork source={source} fallback={<ActionIcon name={fallback} />} />
      {badge ? (
        <span className="activity-art-badge" data-kind={badge}>
          {badge === "download" ? (
            <ActionIcon name="download" />
          ) : (
            <AssetIcon icon="settings/imgError.svg" size={12} />
          )}
        </span>
      ) : null}
    </span>
  );
}

export function ProviderIcon({ provider }: { provider: "modrinth" | "curseforge" }) {
  return (
    <span
      className={`provider-icon provider-${provider}`}
      aria-hidden="true"
      style={{
        maskImage: `url("/assets/providers/${provider}.svg")`,
        WebkitMaskImage: `url("/assets/providers/${provider}.svg")`,
      }}
    />
  );
}

export function LoaderIcon({ loader }: { loader: string }) {
  return (
    <img
      className="catalog-tag-icon"
      src={`/assets/loaders/${loader}.svg`}
      alt=""
      width={16}
      height={16}
    />
  );
}
