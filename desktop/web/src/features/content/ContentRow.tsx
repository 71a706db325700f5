// One row of the installed content table, with its management tag and actions.
import { Menu } from "@base-ui/react/menu";
import type { ReactNode } from "react";
import type { ContentDetails, ContentFile, ContentKind, ModUpdate } from "../../bridge/records";
import { sizeLabel } from "../../lib/contentRows";
import { baseName } from "../../lib/removal";
import { IconButton } from "../../ui/controls";
import { Switch } from "../../ui/choices";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import { MenuPanel } from "../../ui/menus";
import { ArtworkList, ModArt, type ArtworkItem } from "./artwork";
import { UnlinkButton } from "./UnlinkButton";
import type { RowChange } from "./useInstalledContent";

const mods = (n: number) => `${n} ${n === 1 ? "mod" : "mods"}`;

/** What every row of one table shares. */
export interface RowContext {
  instanceId: string;
  kind: ContentKind;
  rows: ContentFile[];
  disabled: boolean;
  versionActions: boolean;
  packName?: string | undefined;
  onUnlink?: (() => void) | undefined;
  icons: Record<string, string | null>;
  nameOf: (row: ContentFile) => string;
  artworkOf: (row: ContentFile) => ArtworkItem;
  onChange: (row: ContentFile, action: RowChange) => void;
  onChangeVersion: (row: ContentFile) => void;
  onRemove: (row: ContentFile) => void;
}

export function ContentRow({
  context,
  row,
  index,
  details,
  busy,
  update,
  blocked,
}: {
  context: RowContext;
  row: ContentFile;
  index: number;
  details: ContentDetails | undefined;
  busy: boolean;
  update: ModUpdate | undefined;
  /** Why the version cannot change now, when it cannot. */
  blocked: string | undefined;
}) {
  const { disabled, nameOf } = context;
  const name = baseName(row.filename);
  const actionText = update
    ? `Update available · ${update.available ?? update.to}`
    : "Change version";
  return (
    <div
      role="row"
      className="mods-row"
      aria-rowindex={index + 2}
      data-row-index={index}
      data-disabled={row.enabled ? undefined : ""}
      aria-busy={busy ? "true" : undefined}
    >
      <span role="cell" className="mods-identity">
        {row.is_directory ? (
          <ModArt icon={null} />
        ) : (
          <ModArt icon={context.icons[context.artworkOf(row).key]} />
        )}
        <span className="mods-identity-copy">
          <span className="mods-name-line">
            <span className="mods-name" title={name}>
              {nameOf(row)}
            </span>
            <ManagementTag context={context} row={row} off={disabled || busy} />
          </span>
          {details?.name ? (
            <span className="mods-version hint">{details.version || name}</span>
          ) : null}
        </span>
      </span>
      <span role="cell" className="mods-size">
        {sizeLabel(row)}
      </span>
      <span role="cell" className="mods-actions">
        {row.bundled ? (
          <UnlinkButton packName={context.packName} onUnlink={context.onUnlink} />
        ) : (
          <>
            {context.versionActions ? (
              <Tooltip content={blocked ?? actionText}>
                <IconButton
                  className="mods-version-action"
                  aria-label={`${actionText} for ${nameOf(row)}`}
                  data-update={update ? "" : undefined}
                  disabled={disabled || busy || blocked !== undefined}
                  onClick={() => context.onChangeVersion(row)}
                >
                  <ActionIcon name={update ? "download" : "history"} />
                </IconButton>
              </Tooltip>
            ) : null}
            {context.kind === "mod" ? (
              <Switch
                label={`Enable ${name}`}
                checked={row.enabled}
                disabled={disabled}
                onCheckedChange={(on) => context.onChange(row, on ? "enable" : "disable")}
              />
            ) : null}
            <Tooltip content="Remove">
              <IconButton
                aria-label={`Remove ${name}`}
                disabled={disabled}
                onClick={() => context.onRemove(row)}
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

/** Managed, kept or required-by: a tag whose tip names the mods that need the file. */
function ManagementTag({
  context,
  row,
  off,
}: {
  context: RowContext;
  row: ContentFile;
  off: boolean;
}) {
  const required = (row.required_by ?? []).map(baseName);
  if (!row.dependency && !row.kept && required.length === 0) return null;
  const users = context.rows.filter((entry) => required.includes(baseName(entry.filename)));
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
            instanceId={context.instanceId}
            kind={context.kind}
            items={users.map((entry) => ({
              id: entry.filename,
              name: context.nameOf(entry),
              artwork: context.artworkOf(entry),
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
          onClick={() => context.onChange(row, row.dependency ? "keep" : "manage")}
        >
          {row.dependency ? "Keep installed" : "Make managed"}
        </Menu.Item>
      </MenuPanel>
    </Menu.Root>
  );
}
