// Small pieces that say where a pack comes from and how a catalogue version is labelled.
import type { ReactNode } from "react";
import type { SelectOption } from "./choices";
import { LoaderIcon, ProviderIcon } from "./icons";
import { KNOWN_LOADERS, labelForm, versionName } from "../lib/tags";

import type { VersionRecord } from "../bridge/records";

const SVG_NAMESPACE = 'xmlns="http://www.w3.org/2000/svg"';

/** The data address of a category's SVG, with the SVG namespace added when it is missing. */
export function categoryIconAddress(svg: string): string {
  const text = svg.includes("xmlns=") ? svg : svg.replace("<svg", `<svg ${SVG_NAMESPACE}`);
  return `data:image/svg+xml,${encodeURIComponent(text)}`;
}

/** A category's SVG text drawn as a mask, never inserted as markup. */
export function CategoryIcon({ svg }: { svg?: string | null | undefined }) {
  if (!svg) return null;
  const mask = `url("${categoryIconAddress(svg)}")`;
  return (
    <span
      className="filter-category-icon"
      aria-hidden="true"
      style={{ maskImage: mask, WebkitMaskImage: mask }}
    />
  );
}

export function ProviderBadge({ provider }: { provider?: "modrinth" | "curseforge" | null }) {
  if (!provider) return <span className="pack-provider">Local archive</span>;
  return (
    <span className={`pack-provider provider-${provider}`}>
      <ProviderIcon provider={provider} />
      {provider === "modrinth" ? "Modrinth" : "CurseForge"}
    </span>
  );
}

export function LoaderTag({ loader }: { loader: string }) {
  return (
    <span className={`pack-version-loader filter-loader-${loader}`}>
      {(KNOWN_LOADERS as readonly string[]).includes(loader) ? (
        <LoaderIcon loader={loader} />
      ) : null}
      {labelForm(loader)}
    </span>
  );
}

export function ReleaseTypeTag({ type }: { type?: string | null }) {
  if (!type) return null;
  return (
    <span className="pack-release-type" data-type={type}>
      {labelForm(type)}
    </span>
  );
}

export function versionOption(version: VersionRecord, mode: "pack" | "instance"): SelectOption {
  const name = versionName(version, mode);
  const loaders =
    mode === "pack"
      ? [...new Set((version.loaders ?? []).map((loader) => loader.toLowerCase()))]
      : [];
  const label = [
    name,
    ...loaders.map(labelForm),
    ...(version.version_type ? [labelForm(version.version_type)] : []),
  ].join(" · ");
  const content: ReactNode = (
    <span className="pack-version-row">
      <span className="pack-version-name">{name}</span>
      {loaders.length > 0 ? (
        <span className="pack-version-loaders">
          {loaders.map((loader) => (
            <LoaderTag key={loader} loader={loader} />
          ))}
        </span>
      ) : null}
      <ReleaseTypeTag type={version.version_type} />
    </span>
  );
  return { value: version.id, label, content };
}
