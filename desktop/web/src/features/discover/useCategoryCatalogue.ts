// The merged category list of the providers a search reads, shown at once from the cache and
// refreshed behind it. A failed refresh keeps the categories it already had.
import { useEffect, useState } from "react";
import {
  effectiveProviders,
  mergedCategories,
  peekMergedCategories,
  type DiscoverSearch,
  type MergedCategory,
  type Provider,
} from "../../lib/catalogue";

interface CatalogueState {
  key: string;
  categories: MergedCategory[];
  loading: boolean;
  error: string;
}

export function useCategoryCatalogue(search: DiscoverSearch) {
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

export type CategoryCatalogue = ReturnType<typeof useCategoryCatalogue>;
