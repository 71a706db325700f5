// The project page's sidebar: creators, links, dates, categories and the catalogues that list
// the project. In the desktop app a link opens in the browser.
import { useEffect, useState, type MouseEvent } from "react";
import { openUrl } from "../../bridge/shell";
import { isNative } from "../../bridge/wire";
import { hosts } from "../../lib/addresses";
import {
  imageReady,
  nameLabel,
  preloadImage,
  PROVIDER_NAMES,
  type CatalogueHit,
} from "../../lib/catalogue";
import { formatDateTime, formatTimeAgo } from "../../lib/format";
import { acceptProviderIcon } from "../../lib/providerIcon";
import { Tooltip } from "../../ui/feedback";
import { ActionIcon, AssetIcon, ProviderIcon } from "../../ui/icons";
import { FilterGroup } from "./FilterGroup";
import {
  loadCreators,
  loadLinks,
  providerPage,
  safeLink,
  type ProjectCreator,
  type ProjectLink,
} from "./projectData";

const AVATAR_HOSTS = new Set([
  ...hosts.github_avatar_hosts,
  hosts.streaming_image_host,
  hosts.avatar_service_host,
]);

function avatarAllowed(address: string | null | undefined): string | undefined {
  const url = safeLink(address);
  if (!url) return undefined;
  const parsed = new URL(url);
  if (parsed.port !== "") return undefined;
  return acceptProviderIcon(url) ?? (AVATAR_HOSTS.has(parsed.hostname) ? url : undefined);
}

function openInBrowser(event: MouseEvent, onFailure: () => void) {
  if (!isNative()) return;
  const link = (event.target as Element).closest("a[href]");
  if (!link) return;
  event.preventDefault();
  openUrl(link.getAttribute("href")!).catch(onFailure);
}

function Avatar({ address }: { address: string | null | undefined }) {
  const allowed = avatarAllowed(address);
  const [ready, setReady] = useState(() => (allowed ? imageReady(allowed) : false));
  useEffect(() => {
    if (!allowed) return;
    let alive = true;
    preloadImage(allowed).then(
      () => alive && setReady(true),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [allowed]);
  if (!allowed || !ready) return <AssetIcon icon="account.svg" className="creator-avatar" />;
  return <img className="creator-avatar" src={allowed} alt="" referrerPolicy="no-referrer" />;
}

function DateFact({ label, time }: { label: string; time: string }) {
  const text = formatTimeAgo(time, Date.now(), true);
  if (text === "") return null;
  return (
    <>
      <dt>{label}</dt>
      <dd>
        <Tooltip content={formatDateTime(time) ?? ""}>
          <time tabIndex={0} dateTime={time}>
            {text}
          </time>
        </Tooltip>
      </dd>
    </>
  );
}

/**
 * The creators and links of a project published on one or more catalogues; links that several
 * catalogues name are listed once, in the order of the catalogues.
 */
function useProjectInfo(members: CatalogueHit[]) {
  const primary = members[0]!;
  const [creators, setCreators] = useState<ProjectCreator[]>([]);
  const [links, setLinks] = useState<ProjectLink[]>([]);
  const [failed, setFailed] = useState(false);
  const [retry, setRetry] = useState(0);
  useEffect(() => {
    let alive = true;
    setFailed(false);
    loadCreators(primary).then(
      (list) => alive && setCreators(list),
      () => alive && setFailed(true),
    );
    const arrived: (ProjectLink[] | undefined)[] = members.map(() => undefined);
    const rebuild = () => {
      const seen = new Set<string>();
      const list: ProjectLink[] = [];
      for (const part of arrived)
        for (const link of part ?? []) {
          const key = link.url.replace(/\/$/, "");
          if (seen.has(key)) continue;
          seen.add(key);
          list.push(link);
        }
      setLinks(list);
    };
    members.forEach((member, index) =>
      loadLinks(member).then(
        (list) => {
          if (!alive) return;
          arrived[index] = list;
          rebuild();
        },
        () => alive && setFailed(true),
      ),
    );
    return () => {
      alive = false;
    };
    // The members are keyed by their ids by the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [retry]);
  return { creators, links, failed, retry: () => setRetry((count) => count + 1) };
}

function LinkList({ links }: { links: ProjectLink[] }) {
  return (
    <ul className="project-links">
      {links.map((link) => (
        <li key={link.url}>
          <a href={link.url} target="_blank" rel="noopener noreferrer">
            <ActionIcon name={link.icon} />
            {link.name}
            <AssetIcon icon="external-link.svg" size={12} />
          </a>
        </li>
      ))}
    </ul>
  );
}

export function ProjectSidebar({ members }: { members: CatalogueHit[] }) {
  const primary = members[0]!;
  const { creators, links, failed, retry } = useProjectInfo(members);
  const [openFailed, setOpenFailed] = useState(false);
  const shown = creators.length > 0 ? creators : [{ name: primary.author }];
  const categories = [...new Set(primary.categories)];
  return (
    <aside
      className="discovery-filters project-sidebar"
      aria-label="Project information"
      onClick={(event) => openInBrowser(event, () => setOpenFailed(true))}
    >
      <FilterGroup title="Creators">
        <ul className="project-creators">
          {shown.map((creator) => {
            const url = safeLink(creator.url);
            const body = (
              <>
                <Avatar address={creator.avatarUrl} />
                <span className="creator-name">{creator.name}</span>
                {creator.role ? <small>{creator.role}</small> : null}
              </>
            );
            return (
              <li key={creator.name}>
                {url ? (
                  <a href={url} target="_blank" rel="noopener noreferrer">
                    {body}
                    <AssetIcon
                      icon="external-link.svg"
                      className="creator-profile-link-icon"
                      size={12}
                    />
                  </a>
                ) : (
                  body
                )}
              </li>
            );
          })}
        </ul>
      </FilterGroup>
      {links.length > 0 ? (
        <FilterGroup title="Links">
          <LinkList links={links.filter((link) => !link.donation)} />
          {links.some((link) => link.donation) ? (
            <LinkList links={links.filter((link) => link.donation)} />
          ) : null}
        </FilterGroup>
      ) : null}
      <FilterGroup title="Project details">
        <dl className="project-facts">
          {primary.date_created ? <DateFact label="Published" time={primary.date_created} /> : null}
          {primary.date_modified ? <DateFact label="Updated" time={primary.date_modified} /> : null}
        </dl>
      </FilterGroup>
      {categories.length > 0 ? (
        <FilterGroup title="Categories">
          <ul className="project-categories">
            {categories.map((name) => (
              <li key={name}>{nameLabel(name)}</li>
            ))}
          </ul>
        </FilterGroup>
      ) : null}
      <FilterGroup title="Available on">
        <ul className="project-links">
          {members.map((member) => (
            <li key={member.provider}>
              <a href={providerPage(member)} target="_blank" rel="noopener noreferrer">
                <ProviderIcon provider={member.provider} />
                {PROVIDER_NAMES[member.provider]}
              </a>
            </li>
          ))}
        </ul>
      </FilterGroup>
      {failed ? (
        <button type="button" className="text-button" onClick={retry}>
          Retry project information
        </button>
      ) : null}
      {openFailed ? <p role="alert">Couldn’t open the link in your browser.</p> : null}
    </aside>
  );
}
