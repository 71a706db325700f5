// Shared texts for sizes, relative times, dates and style durations.

const BYTE_UNITS = ["B", "KiB", "MiB", "GiB"] as const;

export function formatBytes(bytes: number, style: "compact" | "fixed" = "compact"): string {
  const unit = bytes > 0 ? Math.min(3, Math.floor(Math.log(bytes) / Math.log(1024))) : 0;
  const value = bytes / 1024 ** unit;
  const digits =
    style === "fixed"
      ? { minimumFractionDigits: 1, maximumFractionDigits: 1 }
      : { maximumFractionDigits: unit === 0 ? 0 : 1 };
  return `${new Intl.NumberFormat(undefined, digits).format(value)} ${BYTE_UNITS[unit]}`;
}

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const TIME_UNITS: [Intl.RelativeTimeFormatUnit, number][] = [
  ["year", 365 * DAY],
  ["month", 30 * DAY],
  ["week", 7 * DAY],
  ["day", DAY],
  ["hour", HOUR],
  ["minute", MINUTE],
];

/** An amount of a launch preparation: bytes in MiB with one decimal, files with digit grouping. */
export function launchAmount(value: number, unit: "bytes" | "files"): string {
  return unit === "bytes"
    ? `${(value / 1_048_576).toFixed(1)} MiB`
    : `${new Intl.NumberFormat().format(value)} files`;
}

/** The caption under a launch preparation's bar: "Libraries · 50.0 MiB of 100.0 MiB". */
export function launchCaption(progress: {
  label: string;
  completed: number;
  total?: number | null;
  unit: "bytes" | "files";
}): string {
  const done = launchAmount(progress.completed, progress.unit);
  const total = progress.total != null ? ` of ${launchAmount(progress.total, progress.unit)}` : "";
  return `${progress.label} · ${done}${total}`;
}

export function formatTimeAgo(time: string, now: number = Date.now(), dayWords = false): string {
  const parsed = Date.parse(time);
  if (Number.isNaN(parsed)) return "";
  const elapsed = Math.max(0, now - parsed);
  if (dayWords && elapsed < DAY) return "Today";
  if (dayWords && elapsed < 2 * DAY) return "Yesterday";
  if (elapsed < MINUTE) return "just now";
  const format = new Intl.RelativeTimeFormat(undefined, { numeric: "auto" });
  for (const [unit, size] of TIME_UNITS) {
    if (elapsed >= size) return format.format(-Math.floor(elapsed / size), unit);
  }
  return "just now";
}

/** The locale's long date with medium time, or undefined when the time does not parse. */
export function formatDateTime(time: string): string | undefined {
  const parsed = Date.parse(time);
  if (Number.isNaN(parsed)) return undefined;
  return new Intl.DateTimeFormat(undefined, { dateStyle: "long", timeStyle: "medium" }).format(
    parsed,
  );
}

/** A style duration in milliseconds: "120ms" is 120, ".26s" is 260. */
export function parseCssDuration(text: string): number {
  const trimmed = text.trim();
  if (trimmed.endsWith("ms")) return Number.parseFloat(trimmed.slice(0, -2)) || 0;
  return (Number.parseFloat(trimmed.replace(/s$/, "")) || 0) * 1000;
}

export function formatPlaytimeShort(seconds: number): string {
  const total = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  if (total < 60) return "<1m";
  const minutes = Math.floor(total / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

export function formatPlaytimeLong(seconds: number): string {
  const total = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  if (total === 0) return "0 seconds";
  const parts: [number, string][] = [
    [Math.floor(total / 3600), "hour"],
    [Math.floor(total / 60) % 60, "minute"],
    [total % 60, "second"],
  ];
  return parts
    .filter(([n]) => n > 0)
    .map(([n, word]) => `${n} ${word}${n === 1 ? "" : "s"}`)
    .join(", ");
}
