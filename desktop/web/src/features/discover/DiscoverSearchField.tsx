// The catalogue's text search: it follows the route's query, and changes it once typing pauses
// or at once on Enter.
import { useEffect, useLayoutEffect, useRef, useState, type FormEvent } from "react";
import { KIND_LABELS, type Kind } from "../../lib/catalogue";
import { SearchField } from "../../ui/controls";

const SEARCH_DEBOUNCE_MS = 300;

export function DiscoverSearchField({
  value,
  kind,
  onChange,
}: {
  value: string;
  kind: Kind;
  onChange: (text: string) => void;
}) {
  const [pending, setPending] = useState(value);
  const [held, setHeld] = useState(value);
  if (held !== value) {
    setHeld(value);
    setPending(value);
  }
  // The latest callback, so that a page that renders again does not restart the wait.
  const report = useRef(onChange);
  useLayoutEffect(() => {
    report.current = onChange;
  });
  useEffect(() => {
    if (pending === value) return;
    const timer = setTimeout(() => report.current(pending), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [pending, value]);
  const noun = KIND_LABELS[kind].toLowerCase();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onChange(pending);
  };
  return (
    <form role="search" className="discovery-search" onSubmit={submit}>
      <SearchField
        size="large"
        aria-label={`Search ${noun}`}
        placeholder={`Search ${noun}…`}
        value={pending}
        onValueChange={setPending}
      />
    </form>
  );
}
