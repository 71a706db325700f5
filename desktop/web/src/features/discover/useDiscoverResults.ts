// The results of a search: a cached page at once, provider errors kept per provider, the next
// page prefetched, and failed providers retried every 30 s.
import { useEffect, useRef, useState } from "react";
import {
  cachedDiscoverPage,
  effectiveProviders,
  normaliseDiscoverSearch,
  NOT_CONFIGURED,
  preloadIcons,
  ProviderErrors,
  searchKey,
  storeFirstPage,
  type DiscoverSearch,
  type Provider,
  type SearchPage,
} from "../../lib/catalogue";
import { fetchDiscoverPage, invalidateDiscoverResults } from "../../lib/mergedResults";

const RETRY_MS = 30_000;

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

export type DiscoverResults = ReturnType<typeof useDiscoverResults>;
