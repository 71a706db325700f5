// The filters beside the search results: providers, game version, loader and categories.
// Every choice is a change of the route's search. The page for one instance shows its version
// and loader as fixed choices.
import { useState } from "react";
import type { Instance } from "../../bridge/records";
import {
  effectiveProviders,
  LOADER_FILTERS,
  mergedCategoryNames,
  nameLabel,
  NOT_CONFIGURED,
  PROVIDER_NAMES,
  PROVIDERS,
  type DiscoverSearch,
  type Kind,
  type Provider,
} from "../../lib/catalogue";
import { useLauncher } from "../../store/provider";
import { Button } from "../../ui/controls";
import { Checkbox } from "../../ui/choices";
import { Tooltip } from "../../ui/feedback";
import { AssetIcon, LoaderIcon, ProviderIcon } from "../../ui/icons";
import type { DiscoverNavigate } from "./discoverScope";
import { FilterGroup } from "./FilterGroup";
import { CategoryIcon } from "../../ui/tags";
import type { CategoryCatalogue } from "./useCategoryCatalogue";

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
/** CurseForge accepts no more categories than this in one search. */
const CURSEFORGE_CATEGORY_LIMIT = 10;

const toggled = <T,>(list: readonly T[], entry: T) =>
  list.includes(entry) ? list.filter((held) => held !== entry) : [...list, entry];

interface FilterProps {
  search: DiscoverSearch;
  navigate: DiscoverNavigate;
  instance: Instance | undefined;
}

export function FilterSidebar({
  catalogue,
  providerErrors,
  ...filters
}: FilterProps & {
  catalogue: CategoryCatalogue;
  providerErrors: Partial<Record<Provider, string>>;
}) {
  const { search, navigate, instance } = filters;
  const clearable =
    search.providers.length > 0 ||
    search.excludedProviders.length > 0 ||
    search.categories.length > 0 ||
    (!instance && (search.game !== "" || search.loaders.length > 0));

  return (
    <aside className="discovery-filters" aria-label="Filter projects">
      <ProviderFilters {...filters} providerErrors={providerErrors} />
      <FilterGroup title="Game version">
        {instance ? (
          <button type="button" className="filter-option" aria-pressed disabled>
            {instance.game_version}
          </button>
        ) : (
          <VersionFilters {...filters} />
        )}
      </FilterGroup>
      {search.type === "mod" || search.type === "modpack" ? <LoaderFilters {...filters} /> : null}
      <CategoryFilters {...filters} catalogue={catalogue} />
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

/** Each provider can be required or excluded; one that cannot answer says why. */
function ProviderFilters({
  search,
  navigate,
  providerErrors,
}: FilterProps & { providerErrors: Partial<Record<Provider, string>> }) {
  const toggleProvider = (provider: Provider) =>
    navigate({
      providers: toggled(search.providers, provider),
      excludedProviders: search.excludedProviders.filter((entry) => entry !== provider),
    });
  const toggleExclusion = (provider: Provider) =>
    navigate({
      excludedProviders: toggled(search.excludedProviders, provider),
      providers: search.providers.filter((entry) => entry !== provider),
    });
  return (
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
  );
}

/** Releases, or every version on request. A chosen version the list lacks stays at the top. */
function VersionFilters({ search, navigate }: FilterProps) {
  const versions = useLauncher((data) => data.catalog);
  const preview = useLauncher((data) => data.preview);
  const [versionText, setVersionText] = useState("");
  const [allVersions, setAllVersions] = useState(false);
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
  return (
    <>
      <input
        className="filter-version-search"
        aria-label="Search Minecraft versions"
        placeholder="Search…"
        value={versionText}
        onChange={(event) => setVersionText(event.target.value)}
      />
      <label className="filter-checkbox">
        <Checkbox checked={allVersions} onCheckedChange={setAllVersions} />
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
  );
}

function LoaderFilters({ search, navigate, instance }: FilterProps) {
  // An instance's page shows the instance's own loader as its fixed choice, vanilla included.
  const loaders: string[] = instance ? [instance.loader.kind] : [...LOADER_FILTERS];
  return (
    <FilterGroup title="Loader">
      <div role="group" aria-label="Mod loader">
        {loaders.map((loader) => (
          <button
            key={loader}
            type="button"
            className="filter-option"
            aria-pressed={!!instance || search.loaders.includes(loader)}
            disabled={!!instance}
            onClick={() => navigate({ loaders: toggled(search.loaders, loader) })}
          >
            <LoaderIcon loader={loader} />
            {nameLabel(loader)}
          </button>
        ))}
      </div>
    </FilterGroup>
  );
}

/**
 * One group for each header of the kind's categories. A chosen category the catalogue does not
 * list stays shown under Category, so it can be cleared.
 */
function CategoryFilters({
  search,
  navigate,
  catalogue,
}: FilterProps & { catalogue: CategoryCatalogue }) {
  const curseForgeEffective = effectiveProviders(search).includes("curseforge");
  const categories = catalogue.categories.filter(
    (category) => category.project_type === search.type,
  );
  const headers = [...new Set(categories.map((category) => category.header || "categories"))];
  const shownHeaders =
    headers.length > 0 ? headers : (DEFAULT_HEADERS[search.type] ?? ["categories"]);
  const chosen = mergedCategoryNames(search.categories, categories);
  const missing = chosen.filter((name) => !categories.some((category) => category.name === name));
  return shownHeaders.map((header) => {
    const own = categories.filter((category) => (category.header || "categories") === header);
    const extra = header === "categories" ? missing : [];
    return (
      <FilterGroup key={header} title={header === "categories" ? "Category" : nameLabel(header)}>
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
            const selected = chosen.includes(category.name);
            return (
              <button
                key={category.name}
                type="button"
                className="filter-option"
                aria-pressed={selected}
                disabled={
                  curseForgeEffective && !selected && chosen.length >= CURSEFORGE_CATEGORY_LIMIT
                }
                onClick={() => navigate({ categories: toggled(chosen, category.name) })}
              >
                {category.icon ? (
                  <CategoryIcon svg={category.icon} />
                ) : (
                  <span className="filter-category-space" aria-hidden="true" />
                )}
                {category.title}
              </button>
            );
          })
        )}
      </FilterGroup>
    );
  });
}
