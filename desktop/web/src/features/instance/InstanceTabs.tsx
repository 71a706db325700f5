import { Link } from "@tanstack/react-router";
import type { ContentTab, InstanceTab } from "../../lib/routeSearch";
import { CrossfadeText } from "../../ui/display";

export const INSTANCE_TABS: { id: InstanceTab; label: string }[] = [
  { id: "overview", label: "Overview" },
  { id: "mods", label: "Content" },
  { id: "settings", label: "Settings" },
  { id: "logs", label: "Logs" },
];

/** The tab of the address, or the overview when it names none. */
export const shownTab = (asked: InstanceTab | undefined): InstanceTab =>
  INSTANCE_TABS.find((entry) => entry.id === asked)?.id ?? "overview";

/** The tab strip of an instance page; the content tab carries the content count once known. */
export function InstanceTabs({
  instanceId,
  tab,
  content,
  count,
}: {
  instanceId: string;
  tab: InstanceTab;
  /** The content kind of the address, kept when moving between tabs. */
  content: ContentTab | undefined;
  count: number | undefined;
}) {
  const tabIndex = INSTANCE_TABS.findIndex((entry) => entry.id === tab);
  return (
    <nav
      className="instance-tabs"
      aria-label="Instance sections"
      style={{ "--tab-index": tabIndex } as React.CSSProperties}
    >
      <span className="instance-tab-indicator" aria-hidden="true" />
      {INSTANCE_TABS.map((entry) => (
        <Link
          key={entry.id}
          to="/instances/$instanceId"
          params={{ instanceId }}
          search={{ tab: entry.id, ...(content ? { content } : {}) }}
          className={entry.id === tab ? "active" : undefined}
          aria-current={entry.id === tab ? "page" : undefined}
        >
          {entry.label}
          {entry.id === "mods" ? (
            <span className="instance-tab-count">
              <CrossfadeText value={count ?? "…"} />
            </span>
          ) : null}
        </Link>
      ))}
    </nav>
  );
}
