// The Content tab of an instance page: the installed files of one kind, searchable and sortable,
// with switches, keep/manage tags, version changes and updates, removal with undo and imports.
// The table renders only the rows near its viewport, so that thousands of files stay responsive.
import { useMemo, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { ContentFile, ContentKind, ModUpdate } from "../../bridge/records";
import { isNative } from "../../bridge/wire";
import { kindInfo, rowKeys, visibleRows, type ContentSort } from "../../lib/contentRows";
import { useModUpdateReview } from "../../lib/modUpdates";
import { baseName } from "../../lib/removal";
import { Button } from "../../ui/controls";
import { ChoiceControl } from "../../ui/choices";
import { EmptyState } from "../../ui/display";
import { errorToast, useDelayedFlag } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { useArtwork } from "./artwork";
import { ContentRow, type RowContext } from "./ContentRow";
import { ContentToolbar } from "./ContentToolbar";
import { ContentViewport, useRowWindow } from "./ContentViewport";
import { ImportContentDialog, useContentImport } from "./ImportContentDialog";
import { ChangeModVersionDialog, ModUpdatesDialog } from "./ModUpdateDialogs";
import { RemoveContentDialog } from "./RemoveContentDialog";
import { useInstalledContent } from "./useInstalledContent";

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

export function ContentPanel(props: ContentPanelProps) {
  const { instanceId, kind, disabled, active } = props;
  const linked = props.viewBase !== undefined;
  const viewBase = props.viewBase ?? false;
  const noun = kindInfo(kind).noun;
  const content = useInstalledContent({ instanceId, kind, linked, viewBase, disabled });
  const { rows, details, error, loading, nameOf, artworkOf } = content;
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<ContentSort>("name");
  const [versionRow, setVersionRow] = useState<ContentFile>();
  const [updatesOpen, setUpdatesOpen] = useState(false);
  const showLoading = useDelayedFlag(loading);
  const importTask = useContentImport(instanceId, kind, props.importDisabled);

  const shown = useMemo(
    () => (error || loading ? [] : visibleRows(rows, details, { linked, viewBase, search, sort })),
    [rows, details, linked, viewBase, search, sort, error, loading],
  );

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

  const keys = useMemo(() => rowKeys(rows), [rows]);
  const rowWindow = useRowWindow(shown.length, active, JSON.stringify([search, sort, viewBase]));
  const { range } = rowWindow;
  const rendered = shown.slice(range.start, range.end);
  const iconItems = useMemo(
    () =>
      [...rendered, ...(range.focused !== undefined ? [shown[range.focused]!] : [])]
        .filter((row) => !row.is_directory)
        .map(artworkOf),
    [rendered, range.focused, shown, artworkOf],
  );
  const icons = useArtwork(instanceId, kind, iconItems, active && !loading && isNative());

  const anyBusy = content.busyNames.size > 0;
  const updateCount = review?.updates.length ?? 0;
  const empty = !loading && (error !== "" || shown.length === 0);
  const heading = kind === "mod" ? "Mod" : "Pack";
  const rowContext: RowContext = {
    instanceId,
    kind,
    rows,
    disabled,
    versionActions,
    packName: props.packName,
    onUnlink: props.onUnlink,
    icons,
    nameOf,
    artworkOf,
    onChange: (row, action) => void content.change(row, action),
    onChangeVersion: setVersionRow,
    onRemove: content.askToRemove,
  };
  const renderRow = (row: ContentFile, index: number) => {
    const name = baseName(row.filename);
    return (
      <ContentRow
        // Switching a file on or off renames it; its row, and the focus in it, stay.
        key={keys.get(row) ?? row.filename}
        context={rowContext}
        row={row}
        index={index}
        details={details.get(name)}
        busy={content.busyNames.has(name)}
        update={updates.get(name)}
        blocked={review?.blocked[row.filename] ?? review?.blocked[name]}
      />
    );
  };

  return (
    <section className="mods-panel" aria-busy={loading ? "true" : undefined}>
      <ContentToolbar
        instanceId={instanceId}
        kind={kind}
        gameVersion={props.gameVersion}
        loader={props.loader}
        vanilla={props.vanilla}
        active={active}
        search={search}
        sort={sort}
        importDisabled={props.importDisabled}
        onKindChange={props.onKindChange}
        onSearchChange={setSearch}
        onSortChange={setSort}
        onImport={() => void importTask.choose()}
      />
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
        {empty ? (
          <ContentEmptyState
            kind={kind}
            error={error}
            searching={search.trim() !== ""}
            linked={linked}
            viewBase={viewBase}
            onRetry={content.retry}
          />
        ) : null}
        {loading ? <LoadingRows /> : null}
        <ContentViewport
          view={rowWindow}
          rows={shown}
          hidden={loading || empty}
          label={`Installed ${noun}`}
          heading={heading}
          renderRow={renderRow}
        />
      </div>
      <RemoveContentDialog
        plan={content.plan}
        instanceId={instanceId}
        kind={kind}
        busy={anyBusy || disabled}
        nameOf={nameOf}
        artworkOf={artworkOf}
        onCancel={content.cancelRemoval}
        onConfirm={content.confirmRemoval}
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
      <ImportContentDialog kind={kind} importDisabled={props.importDisabled} task={importTask} />
    </section>
  );
}

function ContentEmptyState({
  kind,
  error,
  searching,
  linked,
  viewBase,
  onRetry,
}: {
  kind: ContentKind;
  error: string;
  searching: boolean;
  linked: boolean;
  viewBase: boolean;
  onRetry: () => void;
}) {
  const noun = kindInfo(kind).noun;
  if (error)
    return (
      <EmptyState
        icon="folder"
        title={`Couldn’t load ${noun}`}
        description={error}
        action={<Button onClick={onRetry}>Try again</Button>}
      />
    );
  if (searching) return <EmptyState icon="search" title={`No matching ${noun}`} />;
  if (linked && viewBase) return <EmptyState icon="cube" title={`No ${noun} included`} />;
  if (linked)
    return (
      <EmptyState
        icon="cube"
        title={`No extra ${noun} added`}
        description="Browse content or import files to add to this modpack."
      />
    );
  return (
    <EmptyState
      icon="cube"
      title={kind === "datapack" ? `No ${noun} staged` : `No ${noun} installed`}
    />
  );
}

function LoadingRows() {
  return (
    <div className="mods-skeleton" aria-hidden="true">
      {Array.from({ length: 12 }, (_, index) => (
        <div key={index} className="mods-skeleton-row">
          <span className="skeleton-art" />
          <span className="skeleton-bar" style={{ width: 120 + 28 * (index % 4) }} />
        </div>
      ))}
    </div>
  );
}
