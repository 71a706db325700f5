// The library search shared by Quick Play, the instance library, the instance overview and the
// friends list: numbers must appear as written, "mc12"-style tokens must meet a letters-digits
// pair, and everything else is matched approximately, word by word.
import Fuse from "fuse.js";

const NUMERIC = /^\d+(?:\.\d+)*$/;
const LETTER_DIGIT = /^(\p{L}+)(\d+)$/u;
const PAIRS = /(\p{L}+)(\d+)/gu;

const FUSE_OPTIONS = {
  threshold: 0.34,
  ignoreLocation: true,
  ignoreDiacritics: true,
  isCaseSensitive: false,
  includeScore: true,
} as const;

/** First letter of every run of letters, every run of digits whole: "modern pvp 2" → "mp2". */
export function initialsOf(name: string): string {
  return (name.toLowerCase().match(/\p{L}+|\d+/gu) ?? [])
    .map((run) => (/^\d/.test(run) ? run : run[0]))
    .join("");
}

function lettersMatch(wanted: string, found: string): boolean {
  if (found.includes(wanted)) return true;
  const fuse = new Fuse([found], { ...FUSE_OPTIONS });
  return fuse.search(wanted).length > 0;
}

interface Prepared<T> {
  item: T;
  index: number;
  name: string;
  initials: string;
  details: string;
}

export function fuzzyFilter<T extends { name: string }>(
  items: readonly T[],
  query: string,
  details: (item: T) => string,
): T[] {
  const trimmed = query.trim();
  if (trimmed === "") return [...items];
  const tokens = trimmed.toLowerCase().split(/\s+/);
  const numeric = tokens.filter((token) => NUMERIC.test(token));
  const letterDigit = tokens.flatMap((token) => {
    const match = LETTER_DIGIT.exec(token);
    return match ? [{ letters: match[1]!, digits: match[2]! }] : [];
  });

  const candidates: Prepared<T>[] = [];
  items.forEach((item, index) => {
    const name = item.name.toLowerCase();
    const detail = details(item).toLowerCase();
    if (!numeric.every((token) => name.includes(token) || detail.includes(token))) return;
    const initials = initialsOf(item.name);
    if (letterDigit.length > 0) {
      const pairs = [...`${initials} ${name} ${detail}`.matchAll(PAIRS)].map((m) => ({
        letters: m[1]!,
        digits: m[2]!,
      }));
      const allMet = letterDigit.every((token) =>
        pairs.some(
          (pair) =>
            pair.digits.startsWith(token.digits) && lettersMatch(token.letters, pair.letters),
        ),
      );
      if (!allMet) return;
    }
    candidates.push({ item, index, name, initials, details: detail });
  });

  const fuse = new Fuse(candidates, {
    ...FUSE_OPTIONS,
    keys: [
      { name: "name", weight: 2 },
      { name: "initials", weight: 1 },
      { name: "details", weight: 1 },
    ],
  });
  // Every word must match some key; an item's score is the mean of its words' scores.
  const scores = new Map<Prepared<T>, number[]>();
  trimmed.split(/\s+/).forEach((word, position) => {
    for (const result of fuse.search(word)) {
      const held = scores.get(result.item) ?? [];
      if (held.length === position) held.push(result.score ?? 0);
      scores.set(result.item, held);
    }
  });
  const wordCount = trimmed.split(/\s+/).length;
  return [...scores]
    .filter(([, list]) => list.length === wordCount)
    .map(([prepared, list]) => ({ prepared, score: list.reduce((a, b) => a + b, 0) / list.length }))
    .sort((a, b) => a.score - b.score || a.prepared.index - b.prepared.index)
    .map(({ prepared }) => prepared.item);
}
