// Reading game output into entries: each line's time and level, sliding windows kept stable,
// and filtering by level and text.
import type { LogMessage } from "../bridge/records";

export type LogLevel = "error" | "warn" | "info" | "other";

export interface LogLine {
  text: string;
  time: string | null;
  level: LogLevel;
}

export interface LogEntry {
  source: LogMessage["source"];
  id: number;
  text: string;
  timestamp: number | null;
  lines: LogLine[];
}

const BRACKET_RUN = /^(?:\[[^\]]*\]\s*)+/;
const LEVEL_WORD = /(?:^|[[/\s])(FATAL|ERROR|SEVERE|WARNING|WARN|INFO|DEBUG|TRACE)\s*\]/i;
const CONTINUATION = /^\s*(?:at\s|Caused by:|Suppressed:|\.\.\. \d+ more|$)/;
const EXCEPTION_LINE = /^(?:Exception in thread|[\w.$]*(?:Exception|Error)(?::|$))/;
const TIME_PREFIX = /^\[(\d{2}:\d{2}:\d{2})(?:[.,]\d+)?\]\s*/;

const LEVEL_OF_WORD: Record<string, LogLevel> = {
  FATAL: "error",
  ERROR: "error",
  SEVERE: "error",
  WARN: "warn",
  WARNING: "warn",
  INFO: "info",
  DEBUG: "other",
  TRACE: "other",
};

export function logLevelOf(line: string, previous: LogLevel): LogLevel {
  const run = BRACKET_RUN.exec(line);
  if (run) {
    const word = LEVEL_WORD.exec(run[0]);
    if (word) return LEVEL_OF_WORD[word[1]!.toUpperCase()]!;
  }
  if (CONTINUATION.test(line)) return previous;
  if (EXCEPTION_LINE.test(line)) return "error";
  return "info";
}

const two = (n: number) => String(n).padStart(2, "0");

function clockTime(timestamp: number): string {
  const date = new Date(timestamp);
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

export function parseLogMessages(
  messages: readonly LogMessage[],
  firstId: number,
  levelBefore: LogLevel = "info",
): LogEntry[] {
  let level = levelBefore;
  return messages.map((message, index) => {
    let time = message.timestamp == null ? null : clockTime(message.timestamp);
    const lines = message.text
      .replace(/\r\n?/g, "\n")
      .split("\n")
      .map((raw) => {
        let text = raw;
        const prefix = TIME_PREFIX.exec(raw);
        if (prefix) {
          time = prefix[1]!;
          text = raw.slice(prefix[0].length);
        }
        level = logLevelOf(text, level);
        return { text, time, level };
      });
    return {
      source: message.source,
      id: firstId + index,
      text: message.text,
      timestamp: message.timestamp ?? null,
      lines,
    };
  });
}

const lastLevel = (entries: readonly LogEntry[]): LogLevel =>
  entries.at(-1)?.lines.at(-1)?.level ?? "info";

const sameMessage = (entry: LogEntry, message: LogMessage) =>
  entry.text === message.text &&
  entry.source === message.source &&
  entry.timestamp === (message.timestamp ?? null);

/** Keeps the longest run of old entries that the new window starts with, ids and all. */
export function reconcileLogEntries(
  old: readonly LogEntry[],
  messages: readonly LogMessage[],
): LogEntry[] {
  let overlap = Math.min(old.length, messages.length);
  for (; overlap > 0; overlap--) {
    const tail = old.slice(old.length - overlap);
    if (tail.every((entry, i) => sameMessage(entry, messages[i]!))) break;
  }
  const kept = old.slice(old.length - overlap);
  if (kept.length === messages.length && kept.length === old.length) return old as LogEntry[];
  const nextId = (old.at(-1)?.id ?? -1) + 1;
  return [...kept, ...parseLogMessages(messages.slice(overlap), nextId, lastLevel(kept))];
}

export function filterLogEntries(
  entries: readonly LogEntry[],
  levels: ReadonlySet<LogLevel>,
  query: string,
): LogEntry[] {
  const needle = query.trim().toLocaleLowerCase();
  return entries.filter(
    (entry) =>
      (levels.size === 0 || entry.lines.some((line) => levels.has(line.level))) &&
      (needle === "" || entry.text.toLocaleLowerCase().includes(needle)),
  );
}

export { lastLevel };
