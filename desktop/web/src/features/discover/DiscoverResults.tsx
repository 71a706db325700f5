// The pieces between the Discover layout and its data: the text search, the results loader
// (cached pages at once, provider errors kept, next page prefetched, failed providers retried)
// and the result rows with their icon, tags and install button.
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type FormEvent,
  type MouseEvent,
} from "react";
import {
  cachedDiscoverPage,
  compactNumber,
  effectiveProviders,
  groupedNumber,
  imageReady,
  KIND_LABELS,
  membersOf,
  nameLabel,
  normaliseDiscoverSearch,
  NOT_CONFIGURED,
  preloadIcons,
  ProviderErrors,
  preloadImage,
  PROVIDER_NAMES,
  searchKey,
  storeFirstPage,
  type CatalogueHit,
  type DiscoverSearch,
  type Kind,
  type MergedCategory,
  type Provider,
  type SearchPage,
} from "../../lib/catalogue";
import { formatDateTime, formatTimeAgo } from "../../lib/format";
import { fetchDiscoverPage, invalidateDiscoverResults } from "../../lib/mergedResults";
import { acceptProviderIcon } from "../../lib/providerIcon";
import { SearchField } from "../../ui/controls";
import { CrossfadeText } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, AssetIcon, LoaderIcon } from "../../ui/icons";
import { CategoryIcon } from "./tags";

export const SEARCH_DEBOUNCE_MS = 300;
const MAX_TAGS = 4;
const RETRY_MS = 30_000;

export function DiscoverSearchField({
  value,
  kind,
  onChange,
}: {
  value: string;
  kind: Kind;
  onChange: (text: string) => void;
}) {
  const [pending, setPending] = useState(value);
  const [held, setHeld] = useState(value);
  if (held !== value) {
    setHeld(value);
    setPending(value);
  }
  useEffect(() => {
    if (pending === value) return;
    const timer = setTimeout(() => onChange(pending), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [pending, value, onChange]);
  const noun = KIND_LABELS[kind].toLowerCase();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onChange(pending);
  };
  return (
    <form role="search" className="discovery-search" onSubmit={submit}>
      <SearchField
        size="large"
        aria-label={`Search ${noun}`}
        placeholder={`Search ${noun}…`}
        value={pending}
        onValueChange={setPending}
      />
    </form>
  );
}

type Errors = SearchPage["providerErrors"];

interface LoaderState {
  key: string;
  data: SearchPage | undefined;
  providerErrors: Errors;
  error: string;
  loading: boolean;
}

export function mergeProviderErrors(
  held: Errors,
  effective: readonly Provider[],
  next: Errors,
): Errors {
  const merged: Errors = {};
  for (const [provider, message] of Object.entries(held) as [Provider, string][])
    if (!effective.includes(provider)) merged[provider] = message;
  for (const provider of effective) {
    const message = next[provider];
    if (message !== undefined) merged[provider] = message;
  }
  return merged;
}

const retryable = (errors: Errors, effective: readonly Provider[]) =>
  effective.some((provider) => {
    const message = errors[provider];
    return message !== undefined && message !== NOT_CONFIGURED;
  });

export function useDiscoverResults(search: DiscoverSearch) {
  const key = searchKey(search);
  const [reload, setReload] = useState(0);
  const [state, setState] = useState<LoaderState>(() => {
    const cached = cachedDiscoverPage(search);
    return {
      key,
      data: cached,
      providerErrors: cached?.providerErrors ?? {},
      error: "",
      loading: !cached,
    };
  });
  const held = useRef(state);
  held.current = state;

  useEffect(() => {
    const wanted = normaliseDiscoverSearch(JSON.parse(key) as Record<string, unknown>);
    const effective = effectiveProviders(wanted);
    const cached = cachedDiscoverPage(wanted);
    const previous = held.current;
    const same = previous.key === key;
    const data = cached ?? (same ? previous.data : undefined);
    setState({
      key,
      data,
      providerErrors: previous.providerErrors,
      error: "",
      loading:
        !cached && !(same && (previous.data || Object.keys(previous.providerErrors).length > 0)),
    });
    let alive = true;
    fetchDiscoverPage(wanted).then(
      (page) => {
        if (!alive) return;
        storeFirstPage(wanted, page);
        const hits = page.hits;
        setState((current) => ({
          key,
          data: page,
          providerErrors: mergeProviderErrors(
            current.providerErrors,
            effective,
            page.providerErrors,
          ),
          error: "",
          loading: false,
        }));
        if (
          Object.keys(page.providerErrors).length === 0 &&
          page.offset + page.hits.length < page.total_hits
        ) {
          const next = { ...wanted, page: wanted.page + 1 };
          void fetchDiscoverPage(next)
            .then((nextPage) => preloadIcons(nextPage.hits))
            .catch(() => undefined)
            .then(() => {
              if (!alive || page.hits === hits) return;
              storeFirstPage(wanted, page);
              setState((current) => ({ ...current, data: { ...page } }));
            });
        }
      },
      (failure: unknown) => {
        if (!alive) return;
        const errors = failure instanceof ProviderErrors ? failure.providerErrors : undefined;
        setState((current) => ({
          key,
          data: cached ?? (current.key === key ? current.data : undefined),
          providerErrors: errors
            ? mergeProviderErrors(current.providerErrors, effective, errors)
            : current.providerErrors,
          error: errors ? "" : String(failure instanceof Error ? failure.message : failure),
          loading: false,
        }));
      },
    );
    return () => {
      alive = false;
    };
  }, [key, reload]);

  const effective = effectiveProviders(search);
  const current = state.key === key;
  const shouldRetry = current && retryable(state.providerErrors, effective);
  useEffect(() => {
    if (!shouldRetry) return;
    const wanted = normaliseDiscoverSearch(JSON.parse(key) as Record<string, unknown>);
    const again = () => {
      if (document.hidden) return;
      invalidateDiscoverResults(wanted);
      setReload((count) => count + 1);
    };
    const timer = setTimeout(again, RETRY_MS);
    window.addEventListener("online", again);
    window.addEventListener("focus", again);
    document.addEventListener("visibilitychange", again);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("online", again);
      window.removeEventListener("focus", again);
      document.removeEventListener("visibilitychange", again);
    };
  }, [shouldRetry, key, reload]);

  const retry = () => {
    invalidateDiscoverResults(search);
    setReload((count) => count + 1);
  };
  if (current) return { ...state, retry };
  const cached = cachedDiscoverPage(search);
  return {
    key,
    data: cached,
    providerErrors: state.providerErrors,
    error: "",
    loading: !cached,
    retry,
  };
}

// Rows

export interface InstallState {
  installed: boolean;
  checking: boolean;
  working: boolean;
  install?: (() => void) | undefined;
}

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
  }, [tags]);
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
        <div className="discovery-tags-slot loading-crossfade">
          {catalogueLoading ? (
            <span className="discovery-tags-placeholder" aria-hidden="true">
              <span />
              <span />
              <span />
            </span>
          ) : (
            <TagRow tags={tagsOf(hit, catalogue)} />
          )}
        </div>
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
