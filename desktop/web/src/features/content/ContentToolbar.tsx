// The content table's toolbar: kind, search, sort, import and the way to browse for more.
// Browsing is warmed while the tab is shown, so the catalogue opens on results.
import { useNavigate } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo } from "react";
import type { ContentKind } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { normaliseDiscoverSearch, type DiscoverSearch } from "../../lib/catalogue";
import { CONTENT_KINDS, kindInfo, sortsFor, type ContentSort } from "../../lib/contentRows";
import { warmMembership } from "../../lib/membership";
import { prefetchDiscoverSearch } from "../../lib/prefetch";
import { Button, SearchField } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { ActionIcon, type ActionIconName } from "../../ui/icons";

const SORT_ICONS: Record<ContentSort, ActionIconName> = {
  name: "sortNameUp",
  "name-desc": "sortNameDown",
  size: "sortSizeDown",
  "size-asc": "sortSizeUp",
  enabled: "sortEnabled",
  disabled: "sortDisabled",
};

const WARM_DELAY_MS = 250;

export function ContentToolbar({
  instanceId,
  kind,
  gameVersion,
  loader,
  vanilla,
  active,
  search,
  sort,
  importDisabled,
  onKindChange,
  onSearchChange,
  onSortChange,
  onImport,
}: {
  instanceId: string;
  kind: ContentKind;
  gameVersion: string;
  loader: string;
  vanilla: boolean;
  active: boolean;
  search: string;
  sort: ContentSort;
  importDisabled: boolean;
  onKindChange: (kind: ContentKind) => void;
  onSearchChange: (search: string) => void;
  onSortChange: (sort: ContentSort) => void;
  onImport: () => void;
}) {
  const noun = kindInfo(kind).noun;
  const navigate = useNavigate();
  const browseSearch: DiscoverSearch = useMemo(
    () =>
      normaliseDiscoverSearch({
        type: kind,
        game: gameVersion,
        loaders: kind === "mod" && !vanilla ? [loader] : [],
      }),
    [kind, gameVersion, loader, vanilla],
  );
  const warm = useCallback(() => {
    prefetchDiscoverSearch(browseSearch);
    if (isNative()) warmMembership(instanceId, kind);
  }, [browseSearch, instanceId, kind]);
  useEffect(() => {
    if (!active) return;
    prefetchDiscoverSearch(browseSearch);
    if (!isNative()) return;
    const timer = setTimeout(() => warmMembership(instanceId, kind), WARM_DELAY_MS);
    return () => clearTimeout(timer);
  }, [active, browseSearch, instanceId, kind]);

  const sortOptions = sortsFor(kind).map((option) => ({
    value: option.value,
    label: option.label,
    content: (
      <span className="sort-option">
        <ActionIcon name={SORT_ICONS[option.value]} />
        {option.label}
      </span>
    ),
  }));

  return (
    <div className="mods-toolbar">
      <Select
        label="Content type"
        value={kind}
        options={CONTENT_KINDS.map((entry) => ({ value: entry.kind, label: entry.label }))}
        onValueChange={(value) => onKindChange(value as ContentKind)}
      />
      <SearchField
        size="large"
        className="mods-search"
        aria-label={`Search installed ${noun}`}
        placeholder={`Search ${noun}…`}
        value={search}
        onValueChange={onSearchChange}
      />
      <Select
        label="Sort content"
        value={sort}
        options={sortOptions}
        onValueChange={(value) => onSortChange(value as ContentSort)}
      />
      <Button disabled={importDisabled} onClick={onImport}>
        <ActionIcon name="upload" />
        Import files
      </Button>
      <Button
        variant="primary"
        onPointerEnter={warm}
        onFocus={warm}
        onClick={() =>
          void navigate({
            to: "/instances/$instanceId/discover",
            params: { instanceId },
            search: {
              type: browseSearch.type,
              ...(browseSearch.game ? { game: browseSearch.game } : {}),
              ...(browseSearch.loaders.length > 0 ? { loaders: browseSearch.loaders } : {}),
            },
          })
        }
      >
        <ActionIcon name="explore" />
        Browse content
      </Button>
    </div>
  );
}
