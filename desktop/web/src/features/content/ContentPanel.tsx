// The Content tab of an instance page: the installed files of one kind, searchable and sortable,
// with switches, keep/manage tags, version changes and updates, removal with undo and imports.
// The table renders only the rows near its viewport, so that thousands of files stay responsive.
import { Menu } from "@base-ui/react/menu";
import { useNavigate } from "@tanstack/react-router";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { ContentDetails, ContentFile, ContentKind, ModUpdate } from "../../bridge/records";
import { openFiles } from "../../bridge/shell";
import { isNative } from "../../bridge/wire";
import { normaliseDiscoverSearch, type DiscoverSearch } from "../../lib/catalogue";
import {
  artworkKey,
  CONTENT_KINDS,
  detailsByName,
  displayName,
  kindInfo,
  ROW_HEIGHT,
  rowWindow,
  sizeLabel,
  sortsFor,
  visibleRows,
  type ContentSort,
  type DetailsByName,
} from "../../lib/contentRows";
import { warmMembership } from "../../lib/membership";
import { useModUpdateReview } from "../../lib/modUpdates";
import { prefetchDiscoverSearch } from "../../lib/prefetch";
import { baseName, dependentsOf, showRemovalToast, unusedDependencies } from "../../lib/removal";
import { Button, ChoiceControl, IconButton, SearchField, Select, Switch } from "../../ui/controls";
import { DialogFrame } from "../../ui/dialogs";
import { EmptyState } from "../../ui/display";
import { errorToast, showToast, Tooltip, useDelayedFlag } from "../../ui/feedback";
import { ActionIcon, type ActionIconName } from "../../ui/icons";
import { MenuPanel } from "../../ui/menus";
import { ArtworkList, ModArt, useArtwork, type ArtworkItem } from "./artwork";
import { ChangeModVersionDialog, ModUpdatesDialog } from "./ModUpdateDialogs";
import { RemoveContentDialog, type RemovalChoice, type RemovalPlan } from "./RemoveContentDialog";
import { UnlinkButton } from "./UnlinkButton";

export interface ContentPanelProps {
  instanceId: string;
  kind: ContentKind;
  gameVersion: string;
  loader: string;
  /** The instance's key for the update review: game version, loader and pack release. */
  instanceKey: string;
  disabled: boolean;
  importDisabled: boolean;
  vanilla: boolean;
  active: boolean;
  /** Set for an instance linked to a modpack: whether the pack's own files are shown. */
  viewBase?: boolean | undefined;
  packName?: string | undefined;
  onKindChange: (kind: ContentKind) => void;
  onViewChange: (viewBase: boolean) => void;
  onUnlink?: (() => void) | undefined;
}

const SORT_ICONS: Record<ContentSort, ActionIconName> = {
  name: "sortNameUp",
  "name-desc": "sortNameDown",
  size: "sortSizeDown",
  "size-asc": "sortSizeUp",
  enabled: "sortEnabled",
  disabled: "sortDisabled",
};

const mods = (n: number) => `${n} ${n === 1 ? "mod" : "mods"}`;
const changed = (id: string) =>
  window.dispatchEvent(new CustomEvent("orvane-mods-changed", { detail: id }));

type RowChange = "enable" | "disable" | "keep" | "manage";

export function ContentPanel(props: ContentPanelProps) {
  const { instanceId, kind, disabled, active } = props;
  const linked = props.viewBase !== undefined;
  const viewBase = props.viewBase ?? false;
  const info = kindInfo(kind);
  const noun = info.noun;
  const [rows, setRows] = useState<ContentFile[]>([]);
  const [details, setDetails] = useState<DetailsByName>(new Map());
  const [error, setError] = useState("");
  const [loadedView, setLoadedView] = useState<boolean | undefined>(undefined);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<ContentSort>("name");
  const [busyNames, setBusyNames] = useState<ReadonlySet<string>>(new Set());
  const [plan, setPlan] = useState<RemovalPlan>();
  const [versionRow, setVersionRow] = useState<ContentFile>();
  const [updatesOpen, setUpdatesOpen] = useState(false);
  const mounted = useRef(true);
  const request = useRef(0);
  const inFlight = useRef(new Set<string>());
  const viewRef = useRef(viewBase);
  viewRef.current = viewBase;
  const loading = loadedView !== viewBase;
  const showLoading = useDelayedFlag(loading);

  const load = useCallback(() => {
    if (!mounted.current || inFlight.current.size > 0) return;
    const number = ++request.current;
    const view = viewRef.current;
    commands.contentListing(instanceId, kind, linked ? view : null).then(
      (listing) => {
        if (number !== request.current || !mounted.current) return;
        setRows(listing.files);
        setDetails(detailsByName(listing.details));
        setError("");
        setLoadedView(view);
      },
      (failure: unknown) => {
        if (number !== request.current || !mounted.current) return;
        setError(errorText(failure));
        setLoadedView(view);
      },
    );
  }, [instanceId, kind, linked]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      request.current += 1;
    };
  }, []);
  useEffect(() => {
    if (!isNative()) {
      setLoadedView(viewBase);
      return;
    }
    load();
  }, [load, viewBase]);
  useEffect(() => {
    const onChange = (event: Event) => {
      if ((event as CustomEvent<string>).detail === instanceId) load();
    };
    window.addEventListener("orvane-mods-changed", onChange);
    return () => window.removeEventListener("orvane-mods-changed", onChange);
  }, [instanceId, load]);

  const shown = useMemo(
    () => (error || loading ? [] : visibleRows(rows, details, { linked, viewBase, search, sort })),
    [rows, details, linked, viewBase, search, sort, error, loading],
  );
  const nameOf = useCallback((row: ContentFile) => displayName(row, details), [details]);
  const artworkOf = useCallback(
    (row: ContentFile): ArtworkItem => ({
      key: artworkKey(row, details),
      filename: row.filename,
      project: row.project_id ?? null,
      hash: row.sha512 ?? null,
    }),
    [details],
  );

  // Changes of rows

  const begin = (names: string[]) => {
    if (names.some((name) => inFlight.current.has(name))) return false;
    for (const name of names) inFlight.current.add(name);
    request.current += 1;
    setBusyNames(new Set(inFlight.current));
    return true;
  };
  const end = (names: string[]) => {
    for (const name of names) inFlight.current.delete(name);
    if (!mounted.current) {
      changed(instanceId);
      return;
    }
    setBusyNames(new Set(inFlight.current));
    if (inFlight.current.size === 0) changed(instanceId);
  };

  const change = async (row: ContentFile, action: RowChange) => {
    const name = baseName(row.filename);
    if (disabled || row.bundled || !begin([name])) return;
    const before = row;
    if (action === "enable" || action === "disable") {
      const enabled = action === "enable";
      setRows((held) =>
        held.map((entry) =>
          baseName(entry.filename) === name
            ? { ...entry, enabled, filename: enabled ? name : `${name}.disabled` }
            : entry,
        ),
      );
    }
    try {
      if (action === "enable" || action === "disable")
        await commands.changeContent(instanceId, kind, row.filename, action);
      else await commands.setContentManaged(instanceId, kind, row.filename, action === "manage");
      if (mounted.current && (action === "keep" || action === "manage")) {
        setRows((held) =>
          held.map((entry) =>
            entry.filename === row.filename
              ? { ...entry, dependency: action === "manage", kept: action === "keep" }
              : entry,
          ),
        );
        showToast(
          action === "manage"
            ? `${nameOf(row)} is now managed`
            : `Keeping ${nameOf(row)} installed`,
          { type: "success" },
        );
      }
    } catch (failure) {
      if (mounted.current)
        setRows((held) =>
          held.map((entry) => (baseName(entry.filename) === name ? before : entry)),
        );
      errorToast("Couldn’t update content", errorText(failure));
    } finally {
      end([name]);
    }
  };

  const pressRemove = (row: ContentFile) => {
    if (disabled || row.bundled || inFlight.current.has(baseName(row.filename))) return;
    const dependents = dependentsOf(rows, row.filename) as ContentFile[];
    const cleanupAlone = unusedDependencies(rows, [row.filename]) as ContentFile[];
    if (dependents.length === 0 && cleanupAlone.length === 0) {
      void remove(row, [], { includeDependents: false, cleanup: [] });
      return;
    }
    const cleanupWithDependents = unusedDependencies(rows, [
      row.filename,
      ...dependents.map((entry) => entry.filename),
    ]) as ContentFile[];
    setPlan({ row, dependents, cleanupAlone, cleanupWithDependents });
  };

  const remove = async (row: ContentFile, dependents: ContentFile[], choice: RemovalChoice) => {
    const names = [row, ...(choice.includeDependents ? dependents : []), ...choice.cleanup].map(
      (entry) => baseName(entry.filename),
    );
    if (disabled || !begin(names)) return;
    const nameByFile = new Map(rows.map((entry) => [baseName(entry.filename), nameOf(entry)]));
    try {
      const removed = await commands.removeContent({
        id: instanceId,
        kind,
        filename: row.filename,
        includeDependents: choice.includeDependents,
        expectedDependents: dependents.map((entry) => entry.filename),
        cleanupDependencies: choice.cleanup.map((entry) => entry.filename),
      });
      showRemovalToast(instanceId, kind, removed, {
        toast: showToast,
        changed,
        displayName: (file) => nameByFile.get(baseName(file)) ?? baseName(file),
      });
      if (mounted.current) {
        const gone = new Set(removed.filenames);
        setRows((held) => held.filter((entry) => !gone.has(entry.filename)));
      }
    } catch (failure) {
      errorToast("Couldn’t update content", errorText(failure));
    } finally {
      if (mounted.current) setPlan(undefined);
      end(names);
    }
  };

  // Updates

  const versionActions = kind === "mod" && !props.vanilla && !(linked && viewBase);
  const review = useModUpdateReview(
    instanceId,
    props.instanceKey,
    active && isNative() && versionActions && !loading && !error && rows.length > 0,
  );
  const updates = useMemo(() => {
    const byName = new Map<string, ModUpdate>();
    for (const update of review?.updates ?? []) byName.set(baseName(update.filename), update);
    return byName;
  }, [review]);

  // Browse content

  const navigate = useNavigate();
  const browseSearch: DiscoverSearch = useMemo(
    () =>
      normaliseDiscoverSearch({
        type: kind,
        game: props.gameVersion,
        loaders: kind === "mod" && !props.vanilla ? [props.loader] : [],
      }),
    [kind, props.gameVersion, props.loader, props.vanilla],
  );
  const warm = useCallback(() => {
    prefetchDiscoverSearch(browseSearch);
    if (isNative()) warmMembership(instanceId, kind);
  }, [browseSearch, instanceId, kind]);
  useEffect(() => {
    if (!active) return;
    prefetchDiscoverSearch(browseSearch);
    if (!isNative()) return;
    const timer = setTimeout(() => warmMembership(instanceId, kind), 250);
    return () => clearTimeout(timer);
  }, [active, browseSearch, instanceId, kind]);

  // The scroll window

  const viewport = useRef<HTMLDivElement>(null);
  const [scroll, setScroll] = useState({ top: 0, height: 560 });
  const [focused, setFocused] = useState<number>();
  useLayoutEffect(() => {
    viewport.current?.scrollTo?.({ top: 0 });
    setScroll((held) => ({ ...held, top: 0 }));
  }, [search, sort, viewBase]);
  useEffect(() => {
    const element = viewport.current;
    if (!element || !active) return;
    const measure = () =>
      setScroll({ top: element.scrollTop, height: element.clientHeight || 560 });
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : undefined;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, [active]);
  const range = rowWindow(shown.length, scroll.top, scroll.height, focused);
  const rendered = shown.slice(range.start, range.end);
  const iconItems = useMemo(
    () =>
      [...rendered, ...(range.focused !== undefined ? [shown[range.focused]!] : [])]
        .filter((row) => !row.is_directory)
        .map(artworkOf),
    [rendered, range.focused, shown, artworkOf],
  );
  const icons = useArtwork(instanceId, kind, iconItems, active && !loading && isNative());

  // Imports

  const [importing, setImporting] = useState<string[]>([]);
  const [importRunning, setImportRunning] = useState(false);
  const [importError, setImportError] = useState("");
  const choosing = useRef(false);
  const chooseFiles = async () => {
    if (props.importDisabled || choosing.current || importRunning) return;
    choosing.current = true;
    try {
      const paths = await openFiles({
        title: `Import ${noun}`,
        filters: [{ name: info.label, extensions: [info.type] }],
      });
      if (paths.length > 0) {
        setImportError("");
        setImporting(paths);
      }
    } catch (failure) {
      errorToast("Couldn’t choose files", errorText(failure));
    } finally {
      choosing.current = false;
    }
  };
  const runImport = async () => {
    if (props.importDisabled || importRunning) return;
    setImportRunning(true);
    setImportError("");
    let left = importing;
    try {
      for (const path of importing) {
        await commands.importContent(instanceId, kind, path);
        left = left.slice(1);
        if (mounted.current) setImporting(left);
      }
      if (mounted.current) setImporting([]);
      showToast("Files imported", { type: "success" });
    } catch (failure) {
      if (mounted.current) setImportError(errorText(failure));
    } finally {
      if (mounted.current) setImportRunning(false);
      changed(instanceId);
    }
  };

  const anyBusy = busyNames.size > 0;
  const updateCount = review?.updates.length ?? 0;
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
  const emptyState = error ? (
    <EmptyState
      icon="folder"
      title={`Couldn’t load ${noun}`}
      description={error}
      action={
        <Button
          onClick={() => {
            setLoadedView(undefined);
            load();
          }}
        >
          Try again
        </Button>
      }
    />
  ) : search.trim() !== "" ? (
    <EmptyState icon="search" title={`No matching ${noun}`} />
  ) : linked && viewBase ? (
    <EmptyState icon="cube" title={`No ${noun} included`} />
  ) : linked ? (
    <EmptyState
      icon="cube"
      title={`No extra ${noun} added`}
      description="Browse content or import files to add to this modpack."
    />
  ) : (
    <EmptyState
      icon="cube"
      title={kind === "datapack" ? `No ${noun} staged` : `No ${noun} installed`}
    />
  );
  const empty = !loading && (error !== "" || shown.length === 0);
  const heading = kind === "mod" ? "Mod" : "Pack";

  return (
    <section className="mods-panel" aria-busy={loading ? "true" : undefined}>
      <div className="mods-toolbar">
        <Select
          label="Content type"
          value={kind}
          options={CONTENT_KINDS.map((entry) => ({ value: entry.kind, label: entry.label }))}
          onValueChange={(value) => props.onKindChange(value as ContentKind)}
        />
        <SearchField
          size="large"
          className="mods-search"
          aria-label={`Search installed ${noun}`}
          placeholder={`Search ${noun}…`}
          value={search}
          onValueChange={setSearch}
        />
        <Select
          label="Sort content"
          value={sort}
          options={sortOptions}
          onValueChange={(value) => setSort(value as ContentSort)}
        />
        <Button disabled={props.importDisabled} onClick={() => void chooseFiles()}>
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
      {kind === "mod" && props.vanilla ? (
        <p className="hint mods-note">
          Vanilla does not load mods. Select a mod loader to use them.
        </p>
      ) : null}
      {kind === "datapack" ? (
        <p className="hint mods-note">
          Staged here. Copy packs into a world’s datapacks folder to use them.{" "}
          <Button
            variant="text"
            onClick={() =>
              commands
                .openInstanceFolder(instanceId, "datapack")
                .catch((failure: unknown) => errorToast("Couldn’t open folder", errorText(failure)))
            }
          >
            Open folder
          </Button>
        </p>
      ) : null}
      <div
        className="mods-table-card"
        data-version-actions={versionActions ? "" : undefined}
        data-loading={loading ? "" : undefined}
        data-show-loading={showLoading ? "" : undefined}
        data-empty={empty ? "" : undefined}
      >
        <div className="mods-table-heading">
          {linked ? (
            <ChoiceControl
              label="Content source"
              value={viewBase ? "base" : "added"}
              options={[
                { value: "added", label: "Added content" },
                { value: "base", label: "Included files" },
              ]}
              onValueChange={(value) => props.onViewChange(value === "base")}
            />
          ) : (
            <span>{heading}</span>
          )}
          <span>Size</span>
          {versionActions && updateCount > 0 ? (
            <Button
              variant="text"
              className="mods-update-all"
              disabled={disabled || anyBusy}
              onClick={() => setUpdatesOpen(true)}
            >
              <ActionIcon name="download" />
              Update all ({updateCount})
            </Button>
          ) : (
            <span>{linked && viewBase ? "" : "Actions"}</span>
          )}
        </div>
        <span className="sr-only" role="status">
          {loading ? `Loading ${noun}…` : ""}
        </span>
        {empty ? emptyState : null}
        {loading ? (
          <div className="mods-skeleton" aria-hidden="true">
            {Array.from({ length: 12 }, (_, index) => (
              <div key={index} className="mods-skeleton-row">
                <span className="skeleton-art" />
                <span className="skeleton-bar" style={{ width: 120 + 28 * (index % 4) }} />
              </div>
            ))}
          </div>
        ) : null}
        <div
          ref={viewport}
          className="mods-viewport"
          hidden={loading || empty}
          onScroll={(event) =>
            setScroll({
              top: event.currentTarget.scrollTop,
              height: event.currentTarget.clientHeight || 560,
            })
          }
          onFocus={(event) => {
            const index = (event.target as HTMLElement)
              .closest<HTMLElement>("[data-row-index]")
              ?.getAttribute("data-row-index");
            if (index != null) setFocused(Number(index));
          }}
          onBlur={(event) => {
            if (!event.currentTarget.contains(event.relatedTarget as Node | null))
              setFocused(undefined);
          }}
        >
          <div
            role="table"
            className="mods-table"
            aria-label={`Installed ${noun}`}
            aria-rowcount={shown.length + 1}
            style={{ height: shown.length * ROW_HEIGHT }}
          >
            <div role="rowgroup" className="sr-only">
              <div role="row" aria-rowindex={1}>
                <span role="columnheader">{heading}</span>
                <span role="columnheader">Size</span>
                <span role="columnheader">Actions</span>
              </div>
            </div>
            <div role="rowgroup">
              {range.focused !== undefined && range.focused < range.start ? (
                <>
                  <Spacer rows={range.focused} />
                  {renderRow(shown[range.focused]!, range.focused)}
                  <Spacer rows={range.start - range.focused - 1} />
                </>
              ) : (
                <Spacer rows={range.start} />
              )}
              {rendered.map((row, offset) => renderRow(row, range.start + offset))}
              {range.focused !== undefined && range.focused >= range.end ? (
                <>
                  <Spacer rows={range.focused - range.end} />
                  {renderRow(shown[range.focused]!, range.focused)}
                  <Spacer rows={shown.length - range.focused - 1} />
                </>
              ) : (
                <Spacer rows={shown.length - range.end} />
              )}
            </div>
          </div>
        </div>
      </div>
      <RemoveContentDialog
        plan={plan}
        instanceId={instanceId}
        kind={kind}
        busy={anyBusy || disabled}
        nameOf={nameOf}
        artworkOf={artworkOf}
        onCancel={() => setPlan(undefined)}
        onConfirm={(choice) => plan && void remove(plan.row, plan.dependents, choice)}
      />
      {versionRow ? (
        <ChangeModVersionDialog
          instanceId={instanceId}
          filename={versionRow.filename}
          details={details.get(baseName(versionRow.filename))}
          icon={icons[artworkOf(versionRow).key]}
          disabled={disabled}
          open
          onClose={() => setVersionRow(undefined)}
        />
      ) : null}
      {updatesOpen && review ? (
        <ModUpdatesDialog
          instanceId={instanceId}
          updates={review.updates}
          disabled={disabled}
          open
          rowInfo={(filename) => {
            const row = rows.find((entry) => baseName(entry.filename) === baseName(filename));
            return {
              name: row ? nameOf(row) : baseName(filename),
              icon: row ? icons[artworkOf(row).key] : null,
            };
          }}
          onClose={() => setUpdatesOpen(false)}
        />
      ) : null}
      <DialogFrame
        open={importing.length > 0}
        title={`Import ${noun}`}
        onClose={() => {
          if (importRunning) return;
          setImporting([]);
          setImportError("");
        }}
      >
        <ul className="import-file-list">
          {importing.map((path) => (
            <li key={path}>{path.split(/[\\/]/).pop()}</li>
          ))}
        </ul>
        {kind === "mod" ? (
          <p className="hint">
            Choose mods for this instance’s Minecraft version and loader. Install their required
            dependencies separately.
          </p>
        ) : null}
        {importError ? (
          <p role="alert" className="error">
            {importError}
          </p>
        ) : null}
        <div className="actions">
          <Button
            disabled={importRunning}
            onClick={() => {
              setImporting([]);
              setImportError("");
            }}
          >
            Cancel
          </Button>
          <Button
            variant="primary"
            disabled={props.importDisabled || importRunning}
            onClick={() => void runImport()}
          >
            {importRunning ? "Importing…" : "Import files"}
          </Button>
        </div>
      </DialogFrame>
    </section>
  );

  function renderRow(row: ContentFile, index: number) {
    const name = baseName(row.filename);
    const entry: ContentDetails | undefined = details.get(name);
    const busy = busyNames.has(name);
    const update = updates.get(name);
    const blocked = review?.blocked[row.filename] ?? review?.blocked[name];
    const actionText = update
      ? `Update available · ${update.available ?? update.to}`
      : "Change version";
    return (
      <div
        key={row.filename}
        role="row"
        className="mods-row"
        aria-rowindex={index + 2}
        data-row-index={index}
        data-disabled={row.enabled ? undefined : ""}
        aria-busy={busy ? "true" : undefined}
      >
        <span role="cell" className="mods-identity">
          {row.is_directory ? <ModArt icon={null} /> : <ModArt icon={icons[artworkOf(row).key]} />}
          <span className="mods-identity-copy">
            <span className="mods-name-line">
              <span className="mods-name" title={name}>
                {nameOf(row)}
              </span>
              {renderTag(row, disabled || busy)}
            </span>
            {entry?.name ? (
              <span className="mods-version hint">{entry.version || name}</span>
            ) : null}
          </span>
        </span>
        <span role="cell" className="mods-size">
          {sizeLabel(row)}
        </span>
        <span role="cell" className="mods-actions">
          {row.bundled ? (
            <UnlinkButton packName={props.packName} onUnlink={props.onUnlink} />
          ) : (
            <>
              {versionActions ? (
                <Tooltip content={blocked ?? actionText}>
                  <IconButton
                    className="mods-version-action"
                    aria-label={`${actionText} for ${nameOf(row)}`}
                    data-update={update ? "" : undefined}
                    disabled={disabled || busy || blocked !== undefined}
                    onClick={() => setVersionRow(row)}
                  >
                    <ActionIcon name={update ? "download" : "history"} />
                  </IconButton>
                </Tooltip>
              ) : null}
              {kind === "mod" ? (
                <Switch
                  label={`Enable ${name}`}
                  checked={row.enabled}
                  disabled={disabled}
                  onCheckedChange={(on) => void change(row, on ? "enable" : "disable")}
                />
              ) : null}
              <Tooltip content="Remove">
                <IconButton
                  aria-label={`Remove ${name}`}
                  disabled={disabled}
                  onClick={() => pressRemove(row)}
                >
                  <ActionIcon name="delete" />
                </IconButton>
              </Tooltip>
            </>
          )}
        </span>
      </div>
    );
  }

  function renderTag(row: ContentFile, off: boolean) {
    const required = (row.required_by ?? []).map(baseName);
    if (!row.dependency && !row.kept && required.length === 0) return null;
    const users = rows.filter((entry) => required.includes(baseName(entry.filename)));
    const tip: ReactNode = (
      <span className="management-tip">
        {row.dependency
          ? "Eligible for optional cleanup when no longer required."
          : row.kept
            ? "Kept installed. Choose Make managed to include it in optional dependency cleanup again."
            : null}
        {required.length > 0 ? (
          <>
            <span>Required by {mods(required.length)}</span>
            <ArtworkList
              instanceId={instanceId}
              kind={kind}
              items={users.map((entry) => ({
                id: entry.filename,
                name: nameOf(entry),
                artwork: artworkOf(entry),
              }))}
            />
          </>
        ) : null}
      </span>
    );
    if (!row.dependency && !row.kept)
      return (
        <Tooltip content={tip}>
          <span className="management-tag" tabIndex={0}>
            Required by {mods(required.length)}
          </span>
        </Tooltip>
      );
    const label = `${row.dependency ? "Managed" : "Kept"}${required.length > 0 ? ` · ${required.length}` : ""}`;
    return (
      <Menu.Root>
        <Tooltip content={tip}>
          <Menu.Trigger className="management-tag" disabled={off}>
            {label}
          </Menu.Trigger>
        </Tooltip>
        <MenuPanel>
          <Menu.Item
            className="menu-item"
            onClick={() => void change(row, row.dependency ? "keep" : "manage")}
          >
            {row.dependency ? "Keep installed" : "Make managed"}
          </Menu.Item>
        </MenuPanel>
      </Menu.Root>
    );
  }
}

function Spacer({ rows }: { rows: number }) {
  if (rows <= 0) return null;
  return <div role="presentation" className="mods-spacer" style={{ height: rows * ROW_HEIGHT }} />;
}
