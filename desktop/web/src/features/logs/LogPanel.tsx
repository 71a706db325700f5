import { useEffect, useMemo, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/errors";
import type { LogFile, LogMessage, SavedLog } from "../../bridge/records";
import {
  filterLogEntries,
  reconcileLogEntries,
  type LogEntry,
  type LogLevel,
} from "../../lib/logs";
import { Button, SearchField } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { LiveLogPager, type PagerState } from "./liveLogPager";
import { LogSessionView } from "./LogSessionView";
import { ShareLogButton } from "./ShareLogButton";

const LEVELS: { level: LogLevel; label: string }[] = [
  { level: "error", label: "Error" },
  { level: "warn", label: "Warn" },
  { level: "info", label: "Info" },
];

function useLivePager(instanceId: string, session: number, enabled: boolean) {
  const [state, setState] = useState<PagerState>({ entries: [], error: "", ready: false });
  const pager = useRef<LiveLogPager | undefined>(undefined);
  useEffect(() => {
    const created = new LiveLogPager(
      (offset) => commands.liveLogPage(instanceId, session, offset),
      session,
      setState,
    );
    pager.current = created;
    setState(created.current);
    return () => created.stop();
  }, [instanceId, session]);
  useEffect(() => {
    if (enabled) pager.current?.start();
    else pager.current?.stop();
  }, [enabled, instanceId, session]);
  // A hidden panel or a saved file keeps the pager stopped; it resumes once shown again.
  return { ...state, retry: () => enabled && pager.current?.retry() };
}

const toMessages = (log: SavedLog): LogMessage[] =>
  log.lines.map((text) => ({ source: "game", text, timestamp: null }));

/** The game logs of one instance: the live session, or a saved file. */
export function LogPanel({
  instanceId,
  active,
  native,
  phase,
  session,
  recentMessages,
}: {
  instanceId: string;
  active: boolean;
  native: boolean;
  phase: string | undefined;
  session: number;
  recentMessages?: readonly LogMessage[] | null;
}) {
  const [query, setQuery] = useState("");
  const [levels, setLevels] = useState<ReadonlySet<LogLevel>>(new Set());
  const [source, setSource] = useState("");
  const [files, setFiles] = useState<LogFile[]>([]);
  const [filesError, setFilesError] = useState("");
  const [saved, setSaved] = useState<{
    name: string;
    entries: LogEntry[];
    truncated: boolean;
    error: string;
    loading: boolean;
  }>();
  const [retries, setRetries] = useState(0);
  const live = useLivePager(instanceId, session, active && native && source === "");
  const [statusEntries, setStatusEntries] = useState<LogEntry[]>([]);

  useEffect(() => {
    if (!native) return;
    let alive = true;
    commands.logFiles(instanceId).then(
      (list) => {
        if (!alive) return;
        setFiles(list);
        setFilesError("");
      },
      (failure: unknown) => alive && setFilesError(errorText(failure)),
    );
    return () => {
      alive = false;
    };
  }, [instanceId, native, phase, retries]);

  useEffect(() => {
    if (source === "" || !native) return;
    let alive = true;
    setSaved((held) => ({
      name: source,
      entries: held?.name === source ? held.entries : [],
      truncated: false,
      error: "",
      loading: true,
    }));
    commands.readLogFile(instanceId, source).then(
      (log) =>
        alive &&
        setSaved((held) => ({
          name: source,
          entries: reconcileLogEntries(held?.name === source ? held.entries : [], toMessages(log)),
          truncated: log.truncated,
          error: "",
          loading: false,
        })),
      (failure: unknown) =>
        alive &&
        setSaved({
          name: source,
          entries: [],
          truncated: false,
          error: errorText(failure),
          loading: false,
        }),
    );
    return () => {
      alive = false;
    };
  }, [instanceId, source, native, retries]);

  useEffect(() => {
    if (!native) setStatusEntries((held) => reconcileLogEntries(held, recentMessages ?? []));
  }, [native, recentMessages]);

  const savedEntries = saved?.entries;
  const entries = useMemo(
    () => (source !== "" ? (savedEntries ?? []) : native ? live.entries : statusEntries),
    [source, savedEntries, native, live.entries, statusEntries],
  );
  const sourceError = source !== "" ? (saved?.error ?? "") : live.error;
  const error = sourceError || filesError;
  const viewKey = `${instanceId}:${source || `live:${session}`}`;
  const shown = useMemo(() => filterLogEntries(entries, levels, query), [entries, levels, query]);
  const loadingSaved = source !== "" && (saved?.loading ?? true);
  const emptyText = loadingSaved
    ? "Loading log…"
    : error
      ? "Couldn’t load log."
      : entries.length > 0
        ? "No matching logs."
        : source !== ""
          ? "This log is empty."
          : "No output yet.";
  const options = [
    { value: "", label: "Live Log" },
    ...files.map((file) => ({ value: file.name, label: file.name })),
  ];
  if (source && !files.some((file) => file.name === source))
    options.push({ value: source, label: source });
  const toggle = (level: LogLevel) =>
    setLevels((held) => {
      const next = new Set(held);
      if (!next.delete(level)) next.add(level);
      return next;
    });
  return (
    <section className="instance-logs" aria-label="Game logs">
      <div className="log-toolbar">
        <SearchField
          size="large"
          aria-label="Search logs"
          placeholder="Search logs…"
          value={query}
          onValueChange={setQuery}
        />
        <Select
          label="Log source"
          searchable
          value={source}
          options={options}
          onValueChange={setSource}
          popupClassName="log-source-popup"
        />
        <ShareLogButton
          key={viewKey}
          instanceId={instanceId}
          source={source}
          session={session}
          disabled={!native || entries.length === 0 || sourceError !== ""}
        />
      </div>
      {error ? (
        <div className="log-error" role="alert">
          {error}
          <Button
            onClick={() => {
              setRetries((n) => n + 1);
              live.retry();
            }}
          >
            Retry
          </Button>
        </div>
      ) : null}
      {source !== "" && saved?.truncated ? (
        <p role="status" className="hint">
          Showing the last 5,000 lines.
        </p>
      ) : null}
      <div className="log-filters" role="group" aria-label="Log level">
        <button
          type="button"
          className="log-filter"
          aria-pressed={levels.size === 0}
          onClick={() => setLevels(new Set())}
        >
          All
        </button>
        {LEVELS.map(({ level, label }) => (
          <button
            key={level}
            type="button"
            className="log-filter"
            data-level={level}
            aria-pressed={levels.has(level)}
            onClick={() => toggle(level)}
          >
            {label}
          </button>
        ))}
      </div>
      <LogSessionView
        viewKey={viewKey}
        ready={source !== "" ? !loadingSaved : !native || live.ready}
        entries={shown}
        grouped={source === ""}
        active={active}
        busy={loadingSaved}
        emptyText={emptyText}
      />
    </section>
  );
}
