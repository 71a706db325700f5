// Discover: browse every content kind over both catalogues, globally or for one instance. The
// whole state of the page lives in the route's search, so every view can be linked to and the
// history steps through searches.
import { Tabs } from "@base-ui/react/tabs";
import { Link, useNavigate, useParams, useRouterState, useSearch } from "@tanstack/react-router";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { openFiles } from "../../bridge/shell";
import type { Instance } from "../../bridge/records";
import { NotFoundView } from "../../ui/NotFoundView";
import {
  defaultDiscoverSearch,
  effectiveProviders,
  KIND_LABELS,
  KINDS,
  membersOf,
  normaliseDiscoverSearch,
  SORT_LABELS,
  SORTS,
  type CatalogueHit,
  type DiscoverSearch,
  type Kind,
  type Sort,
} from "../../lib/catalogue";
import { MEMBERSHIP_ERROR, useMembership } from "../../lib/membership";
import { prefetchDiscoverSearch } from "../../lib/prefetch";
import { useLauncher, useLauncherLoading } from "../../store/provider";
import { Button } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { ActionIcon, type ActionIconName } from "../../ui/icons";
import { ProjectInstallButton } from "./DiscoverResults";
import { DiscoverSearchField } from "./DiscoverSearchField";
import { applyInstanceScope, SCOPED_KINDS, type DiscoverNavigate } from "./discoverScope";
import { FilterSidebar } from "./FilterSidebar";
import type { Release } from "./installChecks";
import { ImportPacksDialog } from "./ImportPacksDialog";
import { hitInstallState } from "./installState";
import { InstallDialog } from "./InstallDialog";
import { ProjectPage } from "./ProjectPage";
import { ResultsCard } from "./ResultsCard";
import { useCategoryCatalogue } from "./useCategoryCatalogue";
import { useDiscoverResults } from "./useDiscoverResults";

interface RouteOptions {
  replace?: boolean;
  resetScroll?: boolean;
  state?: never;
}

/** The scoped route: the page for one instance, once the store knows it. */
export function InstanceDiscoverRoute() {
  const { instanceId } = useParams({ strict: false }) as { instanceId: string };
  const loaded = !useLauncherLoading();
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

export function DiscoverPage({ instance }: { instance?: Instance }) {
  const raw = useSearch({ strict: false }) as Record<string, unknown>;
  const routerNavigate = useNavigate();
  const native = useLauncher((data) => data.native);
  const jobs = useLauncher((data) => data.jobs);
  const project = typeof raw.project === "string" ? raw.project : undefined;
  const normalised = normaliseDiscoverSearch(raw);
  const search = instance ? applyInstanceScope(normalised, instance) : normalised;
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

  /** Goes to this page, global or for the instance, with another search. */
  const goTo = useCallback(
    (searchParams: Record<string, unknown>, options: RouteOptions) => {
      if (instance)
        void routerNavigate({
          to: "/instances/$instanceId/discover",
          params: { instanceId: instance.id },
          search: searchParams,
          ...options,
        });
      else void routerNavigate({ to: "/discover", search: searchParams, ...options });
    },
    [instance, routerNavigate],
  );

  // Applies the changes to the whole search of this render. The search key would not do as its
  // memo: it names what is fetched, which no provider chosen and every one chosen share.
  const navigate: DiscoverNavigate = (changes, replace = false) => {
    const { project: nextProject, ...rest } = changes;
    let next = normaliseDiscoverSearch({ ...search, ...rest, page: rest.page ?? 1 });
    if (instance) next = applyInstanceScope(next, instance);
    goTo({ ...next, ...(nextProject ? { project: nextProject } : {}) }, { replace });
  };

  // Counts the searches started over, each of which drops the text being typed along with the
  // search it was about to make.
  const [startedOver, setStartedOver] = useState(0);
  const startOver = (next: DiscoverSearch) => {
    setStartedOver((count) => count + 1);
    navigate({ ...next });
  };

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
  const installStateOf = (hit: CatalogueHit) =>
    hitInstallState(hit, {
      kind: search.type,
      instance,
      membership,
      jobs,
      install: () => setTarget({ hit }),
    });

  const openProject = (hit: CatalogueHit, button: HTMLButtonElement) => {
    setOpened({ hit, button });
    goTo(
      { ...search, project: hit.project_id },
      { state: { ...historyState, discoverProjectTitle: hit.title } as never, resetScroll: false },
    );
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
        title: "Import modpacks",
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

  const noun = KIND_LABELS[search.type].toLowerCase();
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
            className="discovery-tabs-root"
            value={search.type}
            onValueChange={(value) => {
              setTarget(undefined);
              startOver(scopedSearch(value as Kind));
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
              <DiscoverToolbar key={startedOver} search={search} navigate={navigate} />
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
              <ResultsCard
                search={search}
                results={results}
                noun={noun}
                footerError={footerError}
                categories={catalogue.categories}
                categoriesLoading={catalogue.loading}
                installStateOf={installStateOf}
                onOpen={openProject}
                onClear={() => startOver(defaultDiscoverSearch(search.type))}
                navigate={navigate}
              />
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

const SORT_ICONS: Record<Sort, ActionIconName> = {
  relevance: "relevance",
  downloads: "download",
  follows: "heart",
  newest: "newest",
  updated: "updated",
};

/** The text search, the sort and the page size. CurseForge knows no follows and few sizes. */
function DiscoverToolbar({
  search,
  navigate,
}: {
  search: DiscoverSearch;
  navigate: DiscoverNavigate;
}) {
  const providers = effectiveProviders(search);
  const curseForgeEffective = providers.includes("curseforge");
  const onlyCurseForge = providers.join() === "curseforge";
  const sortOptions = SORTS.filter((sort) => !(curseForgeEffective && sort === "follows")).map(
    (sort) => ({
      value: sort,
      label: sort === "relevance" && onlyCurseForge ? "Popularity" : SORT_LABELS[sort],
      icon: <ActionIcon name={SORT_ICONS[sort]} />,
    }),
  );
  const sizes = curseForgeEffective ? [20, 40] : [20, 40, 60];
  return (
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
  );
}
