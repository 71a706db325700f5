// The list of search results with its count and page controls. An empty answer offers to clear
// the search; a failed one offers to try again.
import {
  resultCount,
  searchKey,
  type CatalogueHit,
  type DiscoverSearch,
  type MergedCategory,
} from "../../lib/catalogue";
import { Button } from "../../ui/controls";
import { CrossfadeText, EmptyState } from "../../ui/display";
import { Tooltip } from "../../ui/feedback";
import { DiscoverResultRow } from "./DiscoverResults";
import type { DiscoverNavigate } from "./discoverScope";
import type { InstallState } from "./installState";
import { Pagination } from "./Pagination";
import type { DiscoverResults } from "./useDiscoverResults";

export function ResultsCard({
  search,
  results,
  noun,
  footerError,
  categories,
  categoriesLoading,
  installStateOf,
  onOpen,
  onClear,
  navigate,
}: {
  search: DiscoverSearch;
  results: DiscoverResults;
  /** The kind's plural, in lower case. */
  noun: string;
  /** A failure to show in place of the count. */
  footerError: string;
  categories: MergedCategory[];
  categoriesLoading: boolean;
  installStateOf: (hit: CatalogueHit) => InstallState;
  onOpen: (hit: CatalogueHit, button: HTMLButtonElement) => void;
  /** Goes to the kind's default search, without provider choices. */
  onClear: () => void;
  navigate: DiscoverNavigate;
}) {
  const hits = results.data?.hits ?? [];
  const total = results.data?.total_hits ?? 0;
  const totalPages = results.data ? Math.max(1, Math.ceil(total / search.limit)) : 1;
  return (
    <section className="discovery-results-card" aria-label="Projects" aria-busy={results.loading}>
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
        <div className="discovery-results-scroll" key={searchKey(search)}>
          {hits.length > 0 ? (
            <ul className="discovery-results">
              {hits.map((hit) => (
                <DiscoverResultRow
                  key={`${hit.provider}:${hit.project_id}`}
                  hit={hit}
                  onOpen={(button) => onOpen(hit, button)}
                  install={installStateOf(hit)}
                  catalogue={categories}
                  catalogueLoading={categoriesLoading}
                />
              ))}
            </ul>
          ) : results.data ? (
            <EmptyState
              icon="search"
              title={`No ${noun} found`}
              description="Try another search or adjust your filters."
              action={
                <Button className="secondary" onClick={onClear}>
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
                    : resultCount(total, search.type)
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
  );
}
