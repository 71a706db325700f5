// A search result's row: the project's icon, name, creator, tags, numbers and install button.
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import {
  compactNumber,
  groupedNumber,
  imageReady,
  membersOf,
  nameLabel,
  preloadImage,
  PROVIDER_NAMES,
  type CatalogueHit,
  type MergedCategory,
} from "../../lib/catalogue";
import { formatDateTime, formatTimeAgo } from "../../lib/format";
import { acceptProviderIcon } from "../../lib/providerIcon";
import { CrossfadeText, LoadingCrossfade } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, AssetIcon, LoaderIcon } from "../../ui/icons";
import { CategoryIcon } from "../../ui/tags";
import type { InstallState } from "./installState";

const MAX_TAGS = 4;

export function ProjectIcon({ hit }: { hit: CatalogueHit }) {
  const icon = acceptProviderIcon(hit.icon_url);
  const [ready, setReady] = useState(() => (icon ? imageReady(icon) : false));
  useEffect(() => {
    if (!icon || imageReady(icon)) return;
    let alive = true;
    preloadImage(icon).then(
      () => alive && setReady(true),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [icon]);
  const shown = !!icon && (ready || imageReady(icon));
  return (
    <span className="discovery-project-icon loading-crossfade">
      <span
        className="project-icon-initials"
        data-visible={shown ? "false" : "true"}
        aria-hidden="true"
      >
        {hit.title.slice(0, 2).toUpperCase()}
      </span>
      {icon ? (
        <img
          src={icon}
          alt=""
          referrerPolicy="no-referrer"
          data-visible={shown ? "true" : "false"}
        />
      ) : null}
    </span>
  );
}

export function ProjectInstallButton({ installed, checking, working, install }: InstallState) {
  if (!installed && !install) return null;
  const state = checking ? "checking" : installed ? "installed" : working ? "working" : "install";
  return (
    <button
      type="button"
      className={installed && !checking ? "install-project project-installed" : "install-project"}
      onClick={install}
      disabled={working || installed || checking}
      aria-label={checking ? "Checking installed content" : undefined}
      data-checking={checking ? "" : undefined}
    >
      <CrossfadeText value={state}>
        {state === "checking" ? null : state === "installed" ? (
          <>
            <span aria-hidden="true">✓</span> Installed
          </>
        ) : (
          <>
            <AssetIcon icon="add.svg" size={14} /> {state === "working" ? "Installing…" : "Install"}
          </>
        )}
      </CrossfadeText>
    </button>
  );
}

interface Tag {
  key: string;
  label: string;
  className: string;
  icon?: string | null;
  loader?: string;
}

const LOADER_TAGS = ["fabric", "forge", "neoforge"];

export function tagsOf(hit: CatalogueHit, catalogue: readonly MergedCategory[]): Tag[] {
  const loaders = hit.categories.filter((name) => LOADER_TAGS.includes(name.toLowerCase()));
  const shown = hit.display_categories.length > 0 ? hit.display_categories : hit.categories;
  const names = [...new Set([...loaders, ...shown])];
  const tags: Tag[] = names.map((name) => {
    const category = catalogue.find(
      (entry) =>
        entry.sources[hit.provider] === name ||
        entry.name === name ||
        entry.title.toLowerCase() === name.toLowerCase(),
    );
    const label = category?.title ?? nameLabel(name);
    const loader = name.toLowerCase();
    if (LOADER_TAGS.includes(loader))
      return { key: name, label, className: `loader-category filter-loader-${loader}`, loader };
    return { key: name, label, className: "", icon: category?.icon ?? null };
  });
  if (hit.client_side === "required" && hit.server_side === "unsupported")
    tags.push({ key: "client", label: "Client", className: "" });
  return tags;
}

/** How many of the measured tags fit before a "+N" badge. */
export function fittingTags(
  widths: readonly number[],
  container: number,
  badge: number,
  gap: number,
): number {
  let used = 0;
  let count = 0;
  for (const [index, width] of widths.slice(0, MAX_TAGS).entries()) {
    const remaining = index + 1 < widths.length;
    const next = used + (index > 0 ? gap : 0) + width;
    if (next + (remaining ? gap + badge : 0) > container) break;
    used = next;
    count += 1;
  }
  return count;
}

function TagChip({ tag }: { tag: Tag }) {
  return (
    <span className={`discovery-tag ${tag.className}`}>
      {tag.loader ? <LoaderIcon loader={tag.loader} /> : <CategoryIcon svg={tag.icon} />}
      {tag.label}
    </span>
  );
}

export function TagRow({ tags }: { tags: readonly Tag[] }) {
  const container = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(Math.min(tags.length, MAX_TAGS));
  // Measured again only when the tags themselves change or the row resizes, not whenever the
  // page renders the row with an equal list.
  const shape = tags.map((tag) => `${tag.key}\u0000${tag.label}`).join("\n");
  useLayoutEffect(() => {
    const box = container.current;
    const row = measure.current;
    if (!box || !row) return;
    const fit = () => {
      const chips = [...row.querySelectorAll<HTMLElement>(".discovery-tag")];
      const badge = row.querySelector<HTMLElement>(".discovery-tags-more");
      const style = getComputedStyle(box);
      const inner =
        box.clientWidth -
        parseFloat(style.paddingLeft || "0") -
        parseFloat(style.paddingRight || "0");
      const gap = parseFloat(getComputedStyle(row).columnGap) || 0;
      setShown(
        fittingTags(
          chips.map((chip) => chip.offsetWidth),
          inner,
          badge?.offsetWidth ?? 0,
          gap,
        ),
      );
    };
    fit();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(fit);
    observer.observe(box);
    observer.observe(row);
    return () => observer.disconnect();
  }, [shape]);
  const rest = tags.slice(shown);
  return (
    <div className="discovery-tags-box" ref={container}>
      <div className="discovery-tags">
        {tags.slice(0, shown).map((tag) => (
          <TagChip key={tag.key} tag={tag} />
        ))}
        {rest.length > 0 ? (
          <Tooltip content={rest.map((tag) => tag.label).join(", ")}>
            <span
              className="discovery-tags-more"
              tabIndex={0}
              aria-label={`${rest.length} more tags`}
            >
              +{rest.length}
            </span>
          </Tooltip>
        ) : null}
      </div>
      <div className="discovery-tags discovery-tags-measure" aria-hidden="true" inert ref={measure}>
        {tags.map((tag) => (
          <TagChip key={tag.key} tag={tag} />
        ))}
        <span className="discovery-tags-more">+{tags.length}</span>
      </div>
    </div>
  );
}

export function DiscoverResultRow({
  hit,
  onOpen,
  install,
  catalogue,
  catalogueLoading,
}: {
  hit: CatalogueHit;
  onOpen: (button: HTMLButtonElement) => void;
  install: InstallState;
  catalogue: readonly MergedCategory[];
  catalogueLoading: boolean;
}) {
  const open = useRef<HTMLButtonElement>(null);
  const updated = formatTimeAgo(hit.date_modified, Date.now(), true);
  const onClick = (event: MouseEvent) => {
    if ((event.target as Element).closest("button")) return;
    if ((window.getSelection()?.toString() ?? "") !== "") return;
    if (open.current) onOpen(open.current);
  };
  return (
    <li className="discovery-project" onClick={onClick}>
      <ProjectIcon hit={hit} />
      <div className="discovery-project-copy">
        <div className="discovery-project-title">
          <h2>
            <Tooltip content={hit.title}>
              <button
                type="button"
                className="project-open"
                ref={open}
                onClick={() => onOpen(open.current!)}
              >
                {hit.title}
              </button>
            </Tooltip>
          </h2>
          <Tooltip content={`by ${hit.author}`}>
            <span className="project-author" tabIndex={0}>
              by {hit.author}
            </span>
          </Tooltip>
          {membersOf(hit).map((member) => (
            <Tooltip key={member.provider} content={PROVIDER_NAMES[member.provider]}>
              <span
                className={`project-provider provider-${member.provider}`}
                tabIndex={0}
                role="img"
                aria-label={PROVIDER_NAMES[member.provider]}
              />
            </Tooltip>
          ))}
        </div>
        <p>{hit.description}</p>
        <LoadingCrossfade
          className="discovery-tags-slot"
          loading={catalogueLoading}
          placeholder={
            <span className="discovery-tags-placeholder">
              <span />
              <span />
              <span />
            </span>
          }
        >
          <TagRow tags={tagsOf(hit, catalogue)} />
        </LoadingCrossfade>
      </div>
      <div className="discovery-project-meta">
        <ProjectInstallButton {...install} />
        <span className="project-stats">
          <span aria-label={`${groupedNumber(hit.downloads)} downloads`}>
            <ActionIcon name="download" /> {compactNumber(hit.downloads)}
          </span>
          {hit.project_id.startsWith("cf:") ? null : (
            <span aria-label={`${groupedNumber(hit.follows)} followers`}>
              ♡ {compactNumber(hit.follows)}
            </span>
          )}
        </span>
        {updated !== "" ? (
          <Tooltip content={`Updated ${formatDateTime(hit.date_modified) ?? ""}`}>
            <time tabIndex={0} dateTime={hit.date_modified}>
              <ActionIcon name="history" /> {updated}
            </time>
          </Tooltip>
        ) : null}
      </div>
    </li>
  );
}
