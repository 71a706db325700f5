// Discover: browse every content kind over both catalogues, globally or for one instance. The
// whole state of the page lives in the route's search, so every view can be linked to and the
// history steps through searches.
import { Collapsible } from "@base-ui/react/collapsible";
import { Tabs } from "@base-ui/react/tabs";
import { Link, useNavigate, useParams, useRouterState, useSearch } from "@tanstack/react-router";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { openFiles } from "../../bridge/shell";
import type { Instance } from "../../bridge/records";
import { NotFoundView } from "../../app/NotFoundView";
import {
  defaultDiscoverSearch,
  effectiveProviders,
  groupedNumber,
  KIND_LABELS,
  KINDS,
  LOADER_FILTERS,
  membersOf,
  mergedCategories,
  nameLabel,
  normaliseDiscoverSearch,
  NOT_CONFIGURED,
  peekMergedCategories,
  PROVIDER_NAMES,
  PROVIDERS,
  SORT_LABELS,
  SORTS,
  searchKey,
  type CatalogueHit,
  type DiscoverSearch,
  type Kind,
  type MergedCategory,
  type Provider,
} from "../../lib/catalogue";
import { MEMBERSHIP_ERROR, useMembership } from "../../lib/membership";
import { prefetchDiscoverSearch } from "../../lib/prefetch";
import { useLauncher } from "../../store/provider";
import { Button, Select } from "../../ui/controls";
import { CrossfadeText, EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { AssetIcon, LoaderIcon, ProviderIcon } from "../../ui/icons";
import {
  DiscoverResultRow,
  DiscoverSearchField,
  ProjectInstallButton,
  useDiscoverResults,
  type InstallState,
} from "./DiscoverResults";
import { ImportPacksDialog, InstallDialog, type Release } from "./InstallDialog";
import { ProjectPage } from "./ProjectPage";
import { CategoryIcon } from "./tags";

const SCOPED_KINDS: Kind[] = ["mod", "resourcepack", "datapack", "shader"];
const DEFAULT_HEADERS: Partial<Record<Kind, string[]>> = {
  resourcepack: ["resolutions", "features", "categories"],
  shader: ["features", "categories", "performance impact"],
};
const PREVIEW_VERSIONS = [
  "1.21.4",
  "1.21.1",
  "1.20.6",
  "1.20.1",
  "1.19.2",
  "1.18.2",
  "1.16.5",
  "1.12.2",
];

export function applyInstanceScope(search: DiscoverSearch, instance: Instance): DiscoverSearch {
  const type = SCOPED_KINDS.includes(search.type) ? search.type : "mod";
  const loader = instance.loader.kind;
  return normaliseDiscoverSearch({
    ...search,
    type,
    game: instance.game_version,
    loaders: type === "mod" && loader !== "vanilla" ? [loader] : [],
  });
}

/** The scoped route: the page for one instance, once the store knows it. */
export function InstanceDiscoverRoute() {
  const { instanceId } = useParams({ strict: false }) as { instanceId: string };
  const loaded = useLauncher((data) => data.instancesLoaded);
  const instance = useLauncher((data) => data.instances.find((entry) => entry.id === instanceId));
  if (!loaded)
    return (
      <main className="content-page" role="status">
        Loading instance…
      </main>
    );
  if (!instance) return <NotFoundView />;
  return <DiscoverPage key={instance.id} instance={instance} />;
}

export function DiscoverRoute() {
  return <DiscoverPage />;
}

export function Pagination({
  page,
  total,
  onPage,
  loading,
  label,
}: {
  page: number;
  total: number;
  onPage: (page: number) => void;
  loading: boolean;
  label: string;
}) {
  const [shown, setShown] = useState<number | undefined>(loading ? undefined : Math.max(1, total));
  if (!loading && shown !== Math.max(1, total)) setShown(Math.max(1, total));
  return (
    <nav className="discovery-pagination" aria-label={label}>
      <button
        type="button"
        className="icon-button"
        aria-label="Previous page"
        disabled={page <= 1 || loading}
        onClick={() => onPage(page - 1)}
      >
        <AssetIcon icon="iteration/imgChevronBackward.svg" />
      </button>
      <span className="discovery-page-number">
        Page <strong>{page}</strong> of{" "}
        <CrossfadeText value={shown === undefined ? "—" : groupedNumber(shown)} />
      </span>
      <button
        type="button"
        className="icon-button"
        aria-label="Next page"
        disabled={loading || page >= total}
        onClick={() => onPage(page + 1)}
      >
        <AssetIcon icon="iteration/imgChevronForward.svg" />
      </button>
    </nav>
  );
}

export function FilterGroup({ title, children }: { title: string; children: ReactNode }) {
  const [open, setOpen] = useState(true);
  const [interacted, setInteracted] = useState(false);
  return (
    <Collapsible.Root
      className="filter-group"
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        setInteracted(true);
      }}
      data-interacted={interacted ? "" : undefined}
      render={<section />}
    >
      <Collapsible.Trigger className="filter-group-toggle">{title}</Collapsible.Trigger>
      <Collapsible.Panel className="filter-group-panel" keepMounted inert={!open}>
        {children}
      </Collapsible.Panel>
    </Collapsible.Root>
  );
}

interface CatalogueState {
  key: string;
  categories: MergedCategory[];
  loading: boolean;
  error: string;
}

function useCategoryCatalogue(search: DiscoverSearch) {
  const providers = effectiveProviders(search);
  const key = `${providers.join(",")}:${search.type}`;
  const initial = (): CatalogueState => {
    const peeked = peekMergedCategories(providers, search.type);
    return { key, categories: peeked ?? [], loading: !peeked, error: "" };
  };
  const [state, setState] = useState(initial);
  const [retry, setRetry] = useState(0);
  if (state.key !== key) setState(initial());
  const kind = search.type;
  useEffect(() => {
    let alive = true;
    const list = key
      .split(":")[0]!
      .split(",")
      .filter((entry) => entry !== "") as Provider[];
    mergedCategories(list, kind).then(
      (categories) => alive && setState({ key, categories, loading: false, error: "" }),
      (error: unknown) =>
        alive &&
        setState((held) => ({
          key,
          categories: held.key === key ? held.categories : [],
          loading: false,
          error: String(error),
        })),
    );
    return () => {
      alive = false;
    };
  }, [key, kind, retry]);
  return { ...state, retry: () => setRetry((count) => count + 1) };
}

type Navigate = (
  changes: Partial<DiscoverSearch> & { project?: string | undefined },
  replace?: boolean,
) => void;

function FilterSidebar({
  search,
  navigate,
  instance,
  catalogue,
  providerErrors,
}: {
  search: DiscoverSearch;
  navigate: Navigate;
  instance: Instance | undefined;
  catalogue: ReturnType<typeof useCategoryCatalogue>;
  providerErrors: Partial<Record<Provider, string>>;
}) {
  const versions = useLauncher((data) => data.catalog);
  const preview = useLauncher((data) => data.preview);
  const [versionText, setVersionText] = useState("");
  const [allVersions, setAllVersions] = useState(false);
  const curseForgeEffective = effectiveProviders(search).includes("curseforge");

  const toggleProvider = (provider: Provider) =>
    navigate({
      providers: search.providers.includes(provider)
        ? search.providers.filter((entry) => entry !== provider)
        : [...search.providers, provider],
      excludedProviders: search.excludedProviders.filter((entry) => entry !== provider),
    });
  const toggleExclusion = (provider: Provider) =>
    navigate({
      excludedProviders: search.excludedProviders.includes(provider)
        ? search.excludedProviders.filter((entry) => entry !== provider)
        : [...search.excludedProviders, provider],
      providers: search.providers.filter((entry) => entry !== provider),
    });

  const catalogueVersions = preview
    ? PREVIEW_VERSIONS.map((id) => ({ id, kind: "release" }))
    : versions.versions;
  const listed = catalogueVersions
    .filter((version) => allVersions || version.kind === "release" || version.id === search.game)
    .map((version) => version.id);
  const withSelected =
    search.game !== "" && !catalogueVersions.some((version) => version.id === search.game)
      ? [search.game, ...listed]
      : listed;
  const filtered = withSelected.filter((id) =>
    id.toLowerCase().includes(versionText.toLowerCase()),
  );

  const categories = catalogue.categories.filter(
    (category) => category.project_type === search.type,
  );
  const headers = [...new Set(categories.map((category) => category.header || "categories"))];
  const shownHeaders =
    headers.length > 0 ? headers : (DEFAULT_HEADERS[search.type] ?? ["categories"]);
  const missing = search.categories.filter(
    (name) => !categories.some((category) => category.name === name),
  );
  const toggleCategory = (name: string) =>
    navigate({
      categories: search.categories.includes(name)
        ? search.categories.filter((entry) => entry !== name)
        : [...search.categories, name],
    });
  const clearable =
    search.providers.length > 0 ||
    search.excludedProviders.length > 0 ||
    search.categories.length > 0 ||
    (!instance && (search.game !== "" || search.loaders.length > 0));

  return (
    <aside className="discovery-filters" aria-label="Filter projects">
      <FilterGroup title="Provider">
        {PROVIDERS.map((provider) => {
          const included = search.providers.includes(provider);
          const excluded = search.excludedProviders.includes(provider);
          const error = providerErrors[provider];
          const tip =
            error === undefined
              ? undefined
              : error === NOT_CONFIGURED
                ? "CurseForge isn’t configured in this build."
                : `${error} Retrying automatically.`;
          return (
            <div className="filter-row" key={provider} data-excluded={excluded ? "" : undefined}>
              <Tooltip content={tip ?? ""} disabled={tip === undefined}>
                <button
                  type="button"
                  className="filter-option"
                  aria-pressed={included}
                  aria-description={tip ?? (excluded ? "Excluded" : undefined)}
                  aria-disabled={tip !== undefined && !included && !excluded ? true : undefined}
                  onClick={() => {
                    if (tip !== undefined && !included && !excluded) return;
                    toggleProvider(provider);
                  }}
                >
                  <ProviderIcon provider={provider} />
                  {PROVIDER_NAMES[provider]}
                  <span className="filter-provider-state" aria-hidden="true">
                    {included ? "✓" : tip !== undefined ? <span className="alert-dot" /> : null}
                  </span>
                </button>
              </Tooltip>
              {!included ? (
                <Tooltip content={excluded ? "Remove exclusion" : "Exclude"}>
                  <button
                    type="button"
                    className="filter-exclude icon-button"
                    aria-label={`Exclude ${PROVIDER_NAMES[provider]}`}
                    aria-pressed={excluded}
                    onClick={() => toggleExclusion(provider)}
                  >
                    <AssetIcon icon="settings/imgCloseSmall.svg" />
                  </button>
                </Tooltip>
              ) : null}
            </div>
          );
        })}
      </FilterGroup>
      <FilterGroup title="Game version">
        {instance ? (
          <button type="button" className="filter-option" aria-pressed disabled>
            {instance.game_version}
          </button>
        ) : (
          <>
            <input
              className="filter-version-search"
              aria-label="Search Minecraft versions"
              placeholder="Search…"
              value={versionText}
              onChange={(event) => setVersionText(event.target.value)}
            />
            <label className="filter-checkbox">
              <input
                type="checkbox"
                checked={allVersions}
                onChange={(event) => setAllVersions(event.target.checked)}
              />
              Show all versions
            </label>
            <div className="filter-versions" role="group" aria-label="Minecraft version">
              {filtered.map((id) => (
                <button
                  key={id}
                  type="button"
                  className="filter-option"
                  aria-pressed={search.game === id}
                  onClick={() => navigate({ game: search.game === id ? "" : id })}
                >
                  {id}
                </button>
              ))}
            </div>
            <p className="filter-status" role="status">
              {versions.loading && catalogueVersions.length === 0
                ? "Loading versions…"
                : versions.error !== ""
                  ? "Versions unavailable. Retrying automatically."
                  : catalogueVersions.length === 0
                    ? "Versions are available in the desktop app."
                    : filtered.length === 0
                      ? "No matching versions."
                      : null}
            </p>
          </>
        )}
      </FilterGroup>
      {search.type === "mod" || search.type === "modpack" ? (
        <FilterGroup title="Loader">
          <div role="group" aria-label="Mod loader">
            {(instance
              ? [instance.loader.kind].filter((kind) => kind !== "vanilla")
              : [...LOADER_FILTERS]
            ).map((loader) => (
              <button
                key={loader}
                type="button"
                className="filter-option"
                aria-pressed={search.loaders.includes(loader)}
                disabled={!!instance}
                onClick={() =>
                  navigate({
                    loaders: search.loaders.includes(loader)
                      ? search.loaders.filter((entry) => entry !== loader)
                      : [...search.loaders, loader],
                  })
                }
              >
                <LoaderIcon loader={loader} />
                {nameLabel(loader)}
              </button>
            ))}
          </div>
        </FilterGroup>
      ) : null}
      {shownHeaders.map((header) => {
        const own = categories.filter((category) => (category.header || "categories") === header);
        const extra = header === "categories" ? missing : [];
        return (
          <FilterGroup
            key={header}
            title={header === "categories" ? "Category" : nameLabel(header)}
          >
            {catalogue.loading ? (
              <span className="filter-placeholders" aria-hidden="true">
                {Array.from({ length: 6 }, (_, index) => (
                  <span key={index} />
                ))}
              </span>
            ) : catalogue.error !== "" ? (
              <p className="filter-status">
                Categories unavailable.{" "}
                <button type="button" className="text-button" onClick={catalogue.retry}>
                  Retry
                </button>
              </p>
            ) : own.length === 0 && extra.length === 0 ? (
              <p className="filter-status">No categories available.</p>
            ) : (
              [
                ...own.map((category) => ({
                  name: category.name,
                  title: category.title,
                  icon: category.icon,
                })),
                ...extra.map((name) => ({ name, title: nameLabel(name), icon: null })),
              ].map((category) => {
                const selected = search.categories.includes(category.name);
                return (
                  <button
                    key={category.name}
                    type="button"
                    className="filter-option"
                    aria-pressed={selected}
                    disabled={curseForgeEffective && !selected && search.categories.length >= 10}
                    onClick={() => toggleCategory(category.name)}
                  >
                    <CategoryIcon svg={category.icon} />
                    {category.title}
                  </button>
                );
              })
            )}
          </FilterGroup>
        );
      })}
      {clearable ? (
        <Button
          className="secondary filter-clear"
          onClick={() =>
            navigate({
              game: instance ? search.game : "",
              loaders: instance ? search.loaders : [],
              categories: [],
              providers: [],
              excludedProviders: [],
            })
          }
        >
          Clear filters
        </Button>
      ) : null}
    </aside>
  );
}

export function DiscoverPage({ instance }: { instance?: Instance }) {
  const raw = useSearch({ strict: false }) as Record<string, unknown>;
  const routerNavigate = useNavigate();
  const native = useLauncher((data) => data.native);
  const jobs = useLauncher((data) => data.jobs);
  const project = typeof raw.project === "string" ? raw.project : undefined;
  const normalised = normaliseDiscoverSearch(raw);
  const search = instance ? applyInstanceScope(normalised, instance) : normalised;
  const key = searchKey(search);
  const results = useDiscoverResults(search);
  const catalogue = useCategoryCatalogue(search);
  const membership = useMembership(instance?.id, native, search.type);
  const [opened, setOpened] = useState<{ hit: CatalogueHit; button: HTMLButtonElement }>();
  const [target, setTarget] = useState<{ hit: CatalogueHit; release?: Release }>();
  const [imports, setImports] = useState<string[]>([]);
  const [importOpen, setImportOpen] = useState(false);
  const [importError, setImportError] = useState("");
  const main = useRef<HTMLDivElement>(null);
  const historyState = useRouterState({ select: (state) => state.location.state });

  const navigate: Navigate = useCallback(
    (changes, replace = false) => {
      const { project: nextProject, ...rest } = changes;
      let next = normaliseDiscoverSearch({ ...search, ...rest, page: rest.page ?? 1 });
      if (instance) next = applyInstanceScope(next, instance);
      const searchParams = { ...next, ...(nextProject ? { project: nextProject } : {}) };
      if (instance)
        void routerNavigate({
          to: "/instances/$instanceId/discover",
          params: { instanceId: instance.id },
          search: searchParams,
          replace,
        });
      else void routerNavigate({ to: "/discover", search: searchParams, replace });
    },
    // The search is read afresh from its key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [key, instance, routerNavigate],
  );

  const scopedSearch = (kind: Kind) => {
    const base = defaultDiscoverSearch(kind, search.providers, search.excludedProviders);
    return instance ? applyInstanceScope(base, instance) : base;
  };

  const providersShown = effectiveProviders(search).join();
  useLayoutEffect(() => {
    main.current?.scrollTo?.({ top: 0 });
  }, [search.page, search.type, providersShown]);

  const previousProject = useRef(project);
  useEffect(() => {
    if (previousProject.current && !project && opened?.button.isConnected) opened.button.focus();
    previousProject.current = project;
  }, [project, opened]);

  const hits = results.data?.hits ?? [];
  const installStateOf = (hit: CatalogueHit): InstallState => {
    const members = membersOf(hit);
    const vanillaMods = search.type === "mod" && instance?.loader.kind === "vanilla";
    return {
      checking: membership.loading,
      installed:
        search.type !== "modpack" &&
        members.some((member) => membership.projects.has(member.project_id)),
      working: jobs.some(
        (job) =>
          job.state === "working" &&
          job.title === hit.title &&
          (job.kind === "install" || job.kind === "pack" || job.kind === "update") &&
          (!instance || job.instanceId === instance.id),
      ),
      install: vanillaMods ? undefined : () => setTarget({ hit }),
    };
  };

  const openProject = (hit: CatalogueHit, button: HTMLButtonElement) => {
    setOpened({ hit, button });
    const params = { ...search, project: hit.project_id };
    const options = {
      state: { ...historyState, discoverProjectTitle: hit.title } as never,
      resetScroll: false,
    };
    if (instance)
      void routerNavigate({
        to: "/instances/$instanceId/discover",
        params: { instanceId: instance.id },
        search: params,
        ...options,
      });
    else void routerNavigate({ to: "/discover", search: params, ...options });
  };

  const openHit = project
    ? (hits.find((hit) => membersOf(hit).some((member) => member.project_id === project)) ??
      (opened && membersOf(opened.hit).some((member) => member.project_id === project)
        ? opened.hit
        : undefined))
    : undefined;

  const chooseImports = async () => {
    setImportError("");
    try {
      const paths = await openFiles({
        filters: [{ name: "Minecraft modpack", extensions: ["mrpack", "zip"] }],
      });
      if (paths.length > 0) {
        setImports(paths);
        setImportOpen(true);
      }
    } catch (error) {
      setImportError(String(error instanceof Error ? error.message : error));
    }
  };

  const curseForgeEffective = effectiveProviders(search).includes("curseforge");
  const onlyCurseForge = effectiveProviders(search).join() === "curseforge";
  const sortOptions = SORTS.filter((sort) => !(curseForgeEffective && sort === "follows")).map(
    (sort) => ({
      value: sort,
      label: sort === "relevance" && onlyCurseForge ? "Popularity" : SORT_LABELS[sort],
    }),
  );
  const sizes = curseForgeEffective ? [20, 40] : [20, 40, 60];
  const noun = KIND_LABELS[search.type].toLowerCase();
  const total = results.data?.total_hits ?? 0;
  const totalPages = results.data ? Math.max(1, Math.ceil(total / search.limit)) : 1;
  const footerError =
    results.error || importError || (membership.error !== "" ? MEMBERSHIP_ERROR : "");
  const tabs = instance ? SCOPED_KINDS : [...KINDS];
  const openHitState = openHit ? installStateOf(openHit) : undefined;

  return (
    <main className="content-page discovery-page">
      <h1 className="sr-only">{instance ? `Browse content for ${instance.name}` : "Discover"}</h1>
      <div className="discovery-layout" hidden={project !== undefined}>
        <div className="discovery-main" ref={main}>
          <Tabs.Root
            value={search.type}
            onValueChange={(value) => {
              setTarget(undefined);
              navigate({ ...scopedSearch(value as Kind) });
            }}
          >
            <div className="discovery-heading">
              <Tabs.List className="discovery-kind-tabs" aria-label="Project type">
                {tabs.map((kind) => (
                  <Tabs.Tab
                    key={kind}
                    value={kind}
                    className="discovery-kind-tab"
                    onPointerEnter={() => prefetchDiscoverSearch(scopedSearch(kind))}
                    onFocus={() => prefetchDiscoverSearch(scopedSearch(kind))}
                  >
                    {KIND_LABELS[kind]}
                  </Tabs.Tab>
                ))}
                <Tabs.Indicator className="discovery-kind-indicator" />
              </Tabs.List>
              {search.type === "modpack" ? (
                <Button
                  className="secondary import-pack"
                  disabled={!native}
                  onClick={() => void chooseImports()}
                >
                  Import
                </Button>
              ) : null}
            </div>
            <Tabs.Panel value={search.type} className="discovery-tab-panel">
              <div className="discovery-toolbar">
                <DiscoverSearchField
                  value={search.q}
                  kind={search.type}
                  onChange={(q) => navigate({ q }, true)}
                />
                <Select
                  label="Sort by"
                  value={search.sort}
                  options={sortOptions}
                  onValueChange={(sort) => navigate({ sort: sort as DiscoverSearch["sort"] })}
                />
                <Select
                  label="Results per page"
                  value={String(search.limit)}
                  options={sizes.map((size) => ({ value: String(size), label: String(size) }))}
                  onValueChange={(limit) => navigate({ limit: Number(limit) })}
                />
              </div>
              {instance && instance.loader.kind === "vanilla" && search.type === "mod" ? (
                <p className="discovery-hint">
                  Select a mod loader in{" "}
                  <Link
                    to="/instances/$instanceId"
                    params={{ instanceId: instance.id }}
                    search={{ tab: "settings" }}
                  >
                    instance settings
                  </Link>{" "}
                  to install mods.
                </p>
              ) : null}
              <section
                className="discovery-results-card"
                aria-label="Projects"
                aria-busy={results.loading}
              >
                {results.loading && hits.length === 0 ? (
                  <ul className="discovery-results" aria-hidden="true">
                    {Array.from({ length: 4 }, (_, index) => (
                      <li key={index} className="discovery-project discovery-skeleton">
                        <span />
                        <span />
                      </li>
                    ))}
                  </ul>
                ) : (
                  <div className="discovery-results-scroll" key={key}>
                    {hits.length > 0 ? (
                      <ul className="discovery-results">
                        {hits.map((hit) => (
                          <DiscoverResultRow
                            key={`${hit.provider}:${hit.project_id}`}
                            hit={hit}
                            onOpen={(button) => openProject(hit, button)}
                            install={installStateOf(hit)}
                            catalogue={catalogue.categories}
                            catalogueLoading={catalogue.loading}
                          />
                        ))}
                      </ul>
                    ) : results.data ? (
                      <EmptyState
                        icon="search"
                        title={`No ${noun} found`}
                        description="Try another search or adjust your filters."
                        action={
                          <Button
                            className="secondary"
                            onClick={() => navigate({ ...defaultDiscoverSearch(search.type) })}
                          >
                            Clear search and filters
                          </Button>
                        }
                      />
                    ) : (
                      <EmptyState
                        icon="search"
                        title="Projects unavailable"
                        description="Check the provider filters and try again."
                        action={
                          <Button className="secondary" onClick={results.retry}>
                            Try again
                          </Button>
                        }
                      />
                    )}
                  </div>
                )}
                <footer className="discovery-results-footer">
                  <Tooltip content={footerError} disabled={footerError === ""}>
                    <span
                      className="discovery-result-count"
                      role="status"
                      data-error={footerError !== "" ? "" : undefined}
                      tabIndex={footerError !== "" ? 0 : undefined}
                    >
                      <CrossfadeText
                        value={
                          footerError !== ""
                            ? footerError
                            : results.loading
                              ? "Loading projects…"
                              : `${groupedNumber(total)} ${noun}`
                        }
                      />
                    </span>
                  </Tooltip>
                  <Pagination
                    page={search.page}
                    total={totalPages}
                    loading={results.loading}
                    label="Search results pages"
                    onPage={(page) => navigate({ page })}
                  />
                </footer>
              </section>
            </Tabs.Panel>
          </Tabs.Root>
        </div>
        <FilterSidebar
          search={search}
          navigate={navigate}
          instance={instance}
          catalogue={catalogue}
          providerErrors={results.providerErrors}
        />
      </div>
      {project !== undefined ? (
        <ProjectPage
          project={openHit}
          install={openHit && openHitState ? <ProjectInstallButton {...openHitState} /> : undefined}
          onInstallVersion={
            openHit &&
            openHitState?.install &&
            !openHitState.checking &&
            !openHitState.working &&
            !openHitState.installed
              ? (release) => setTarget({ hit: openHit, release })
              : undefined
          }
          unavailable={!openHit && !results.loading}
        />
      ) : null}
      {target ? (
        <InstallDialog
          project={target.hit}
          release={target.release}
          instanceId={instance?.id}
          search={search}
          onClose={() => setTarget(undefined)}
        />
      ) : null}
      <ImportPacksDialog open={importOpen} paths={imports} onClose={() => setImportOpen(false)} />
    </main>
  );
}
