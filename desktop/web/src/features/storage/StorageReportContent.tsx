// The storage report itself: totals, the space of each category, the data folder and each
// instance's own and shared files, the longest list folded after five rows.
import { useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { StorageReport } from "../../bridge/records";
import { formatBytes } from "../../lib/format";
import { Button } from "../../ui/controls";
import { CrossfadeText } from "../../ui/display";
import { DesignAsset, InstanceArtwork } from "../../ui/icons";
import { moreRowsLabel } from "./storageUsage";

const SHOWN_ROWS = 5;

export function StorageReportContent({
  report,
  native,
  iconOf,
  onError,
}: {
  report: StorageReport;
  native: boolean;
  iconOf: (instanceId: string) => string | null | undefined;
  onError: (text: string) => void;
}) {
  const [expanded, setExpanded] = useState(false);
  const rows = report.instances;
  const shownRows = expanded ? rows : rows.slice(0, SHOWN_ROWS);
  const total = report.totalBytes || 1;
  return (
    <>
      <dl className="storage-summary">
        {(
          [
            ["Total used", report.totalBytes],
            ["Saved by linked files", report.sharedSavingsBytes],
            ["Free on drive", report.availableBytes],
          ] as const
        ).map(([label, bytes]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>
              <CrossfadeText value={formatBytes(bytes)} />
            </dd>
          </div>
        ))}
      </dl>
      <ul className="storage-breakdown">
        {Object.entries(report.categories).map(([name, bytes]) => (
          <li key={name}>
            <span>{name}</span>
            <span>{formatBytes(bytes)}</span>
            <progress aria-label={name} max={total} value={bytes} />
          </li>
        ))}
      </ul>
      <div className="settings-location">
        <code>{report.root}</code>
        <Button
          disabled={!native}
          onClick={() =>
            commands.openStorageFolder().catch((failure: unknown) => onError(errorText(failure)))
          }
        >
          Open folder
        </Button>
      </div>
      <div className="storage-table-card">
        {rows.length === 0 ? (
          <p className="storage-empty">No instances yet.</p>
        ) : (
          <>
            <table className="storage-instances" id="storage-instances">
              <thead>
                <tr>
                  <th scope="col">Instance</th>
                  <th scope="col">Own files</th>
                  <th scope="col">Shared files</th>
                </tr>
              </thead>
              <tbody>
                {shownRows.map((row) => (
                  <tr key={row.id}>
                    <td title={row.name}>
                      <span className="storage-instance-mark">
                        <InstanceArtwork
                          source={iconOf(row.id)}
                          fallback={<DesignAsset name="imgImagesmode.svg" />}
                        />
                      </span>
                      {row.name}
                    </td>
                    <td>{formatBytes(row.privateBytes)}</td>
                    <td>{formatBytes(row.sharedBytes)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
            {rows.length > SHOWN_ROWS ? (
              <Button
                variant="text"
                className="storage-instance-disclosure"
                aria-controls="storage-instances"
                aria-expanded={expanded}
                onClick={() => setExpanded(!expanded)}
              >
                {expanded ? "Show less" : moreRowsLabel(rows.length - SHOWN_ROWS)}
              </Button>
            ) : null}
          </>
        )}
      </div>
    </>
  );
}

/** The report's outline while the first answer is awaited. */
export function StorageLoading({ visible }: { visible: boolean }) {
  return (
    <div className="storage-loading" data-visible={visible ? "" : undefined} aria-hidden="true">
      <div className="storage-summary">
        {[0, 1, 2].map((index) => (
          <span key={index} className="storage-loading-pair" />
        ))}
      </div>
      {[0, 1, 2, 3, 4].map((index) => (
        <span key={index} className="storage-loading-bar" />
      ))}
      <span className="storage-loading-table" />
    </div>
  );
}
