// The detail view of one catalogue project over the Discover list: header, the Description,
// Gallery, Changelog and Versions tabs, and the sidebar of creators, links and facts.
import { Tabs } from "@base-ui/react/tabs";
import { useEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { openUrl } from "../../bridge/shell";
import { isNative } from "../../bridge/wire";
import { errorText } from "../../bridge/errors";
import { hosts } from "../../lib/addresses";
import {
  compactNumber,
  groupedNumber,
  imageReady,
  membersOf,
  nameLabel,
  preloadImage,
  PROVIDER_NAMES,
  type CatalogueHit,
} from "../../lib/catalogue";
import { formatDateTime, formatTimeAgo } from "../../lib/format";
import { acceptProviderIcon } from "../../lib/providerIcon";
import { Button } from "../../ui/controls";
import { EmptyState } from "../../ui/display";
import { keyboardMode, Tooltip } from "../../ui/feedback";
import { ActionIcon, AssetIcon, ProviderIcon } from "../../ui/icons";
import type { GalleryImage } from "../../bridge/records";
import { DescriptionSkeleton, DescriptionView } from "./DescriptionView";
import { FilterGroup } from "./FilterGroup";
import { ProjectIcon } from "./DiscoverResults";
import {
  loadCreators,
  loadDescription,
  loadLinks,
  peekDescription,
  providerPage,
  safeLink,
  type ProjectCreator,
  type ProjectDescription,
  type ProjectLink,
} from "./projectData";
import { VersionsView } from "./VersionsView";
import type { Release } from "./installChecks";

const AVATAR_HOSTS = new Set([
  ...hosts.github_avatar_hosts,
  hosts.streaming_image_host,
  hosts.avatar_service_host,
]);

export function failureMessage(error: unknown): string {
  return errorText(error);
}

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

function ProjectSidebar({ members }: { members: CatalogueHit[] }) {
  const primary = members[0]!;
  const [creators, setCreators] = useState<ProjectCreator[]>([]);
  const [links, setLinks] = useState<ProjectLink[]>([]);
  const [failed, setFailed] = useState(false);
  const [openFailed, setOpenFailed] = useState(false);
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
  const shown = creators.length > 0 ? creators : [{ name: primary.author }];
  const linkList = (entries: ProjectLink[]) => (
    <ul className="project-links">
      {entries.map((link) => (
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
          {linkList(links.filter((link) => !link.donation))}
          {links.some((link) => link.donation)
            ? linkList(links.filter((link) => link.donation))
            : null}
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
        <button
          type="button"
          className="text-button"
          onClick={() => setRetry((count) => count + 1)}
        >
          Retry project information
        </button>
      ) : null}
      {openFailed ? <p role="alert">Couldn’t open the link in your browser.</p> : null}
    </aside>
  );
}

function GalleryCard({ image, index }: { image: GalleryImage; index: number }) {
  const [state, setState] = useState<"loading" | "loaded" | "failed">("loading");
  const element = useRef<HTMLImageElement>(null);
  useEffect(() => {
    if (element.current?.complete && element.current.naturalWidth > 0) setState("loaded");
  }, []);
  const caption = image.title?.trim() || image.description?.trim() || `Image ${index + 1}`;
  const description = image.description?.trim() ?? "";
  return (
    <figure className="project-gallery-card">
      <span className="project-gallery-frame loading-crossfade">
        {state === "failed" ? (
          <span role="img" aria-label="Image unavailable">
            <ActionIcon name="grid" />
          </span>
        ) : (
          <img
            ref={element}
            src={image.url}
            alt={description === caption ? "" : description}
            loading="lazy"
            decoding="async"
            referrerPolicy="no-referrer"
            data-visible={state === "loaded" ? "true" : "false"}
            onLoad={() => setState("loaded")}
            onError={() => setState("failed")}
          />
        )}
      </span>
      <figcaption>{caption}</figcaption>
    </figure>
  );
}

function ProjectTabs({
  members,
  onInstallVersion,
}: {
  members: CatalogueHit[];
  onInstallVersion: ((release: Release) => void) | undefined;
}) {
  const primary = members[0]!;
  const [tab, setTab] = useState("description");
  const [description, setDescription] = useState<ProjectDescription | undefined>(() =>
    peekDescription(primary),
  );
  const [failure, setFailure] = useState<string>();
  const [linkError, setLinkError] = useState("");
  const [retry, setRetry] = useState(0);
  useEffect(() => {
    let alive = true;
    loadDescription(primary).then(
      (loaded) => alive && setDescription(loaded),
      (error: unknown) => alive && setFailure(failureMessage(error)),
    );
    return () => {
      alive = false;
    };
    // The tabs are re-created for another project.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [retry]);
  const again = () => {
    setFailure(undefined);
    setRetry((count) => count + 1);
  };
  const failureAlert = failure ? (
    <div role="alert" className="project-load-error">
      Couldn’t load project details. {failure}{" "}
      <Button className="secondary" onClick={again}>
        Try again
      </Button>
    </div>
  ) : null;
  let panel: ReactNode;
  if (tab === "description") {
    panel = (
      <div className="project-description-card project-description-reading-card">
        {failureAlert ??
          (!description ? (
            <DescriptionSkeleton />
          ) : description.body.trim() === "" ? (
            <EmptyState icon="rows" title="No description provided" />
          ) : (
            <>
              <DescriptionView
                body={description.body}
                provider={primary.provider}
                onError={setLinkError}
              />
              {linkError ? <p role="alert">{linkError}</p> : null}
            </>
          ))}
      </div>
    );
  } else if (tab === "gallery") {
    panel =
      failureAlert ??
      (!description ? (
        <div className="project-gallery" aria-hidden="true">
          {[0, 1, 2].map((index) => (
            <span key={index} className="project-gallery-card" />
          ))}
        </div>
      ) : description.gallery.length > 0 ? (
        <section className="project-gallery" aria-label="Project gallery">
          {description.gallery.map((image, index) => (
            <GalleryCard key={image.url} image={image} index={index} />
          ))}
        </section>
      ) : (
        <EmptyState icon="grid" title="No gallery images" />
      ));
  } else {
    panel = (
      <div className="project-detail-panel project-versions-panel">
        <VersionsView
          view={tab === "changelog" ? "changelog" : "versions"}
          members={members}
          onInstall={onInstallVersion}
        />
      </div>
    );
  }
  return (
    <Tabs.Root value={tab} onValueChange={(value) => setTab(String(value))}>
      <Tabs.List className="discovery-tabs" aria-label="Project sections">
        {[
          ["description", "Description"],
          ["gallery", "Gallery"],
          ["changelog", "Changelog"],
          ["versions", "Versions"],
        ].map(([value, label]) => (
          <Tabs.Tab key={value} value={value}>
            {label}
          </Tabs.Tab>
        ))}
        <Tabs.Indicator className="discovery-tabs-indicator" />
      </Tabs.List>
      <Tabs.Panel value={tab} key={tab}>
        {panel}
      </Tabs.Panel>
    </Tabs.Root>
  );
}

export function ProjectPage({
  project,
  install,
  onInstallVersion,
  unavailable,
}: {
  project: CatalogueHit | undefined;
  install: ReactNode;
  onInstallVersion: ((release: Release) => void) | undefined;
  unavailable: boolean;
}) {
  const section = useRef<HTMLElement>(null);
  useEffect(() => {
    if (keyboardMode()) section.current?.focus({ preventScroll: true });
  }, []);
  const members = project ? membersOf(project) : [];
  const primary = members[0];
  return (
    <section
      className="discovery-layout discovery-detail"
      tabIndex={-1}
      ref={section}
      aria-label="Project details"
    >
      <div className="discovery-main project-detail-main">
        {primary ? (
          <>
            <header className="project-detail-header">
              <div className="project-detail-heading">
                <ProjectIcon hit={primary} />
                <div>
                  <h1>{primary.title}</h1>
                  <p className="project-summary">{primary.description}</p>
                  <p className="project-byline">
                    <span title={`${groupedNumber(primary.downloads)} downloads`}>
                      <ActionIcon name="download" /> {compactNumber(primary.downloads)} downloads
                    </span>
                    {primary.provider === "modrinth" ? (
                      <span title={`${groupedNumber(primary.follows)} followers`}>
                        <span aria-hidden="true">♡</span> {compactNumber(primary.follows)} followers
                      </span>
                    ) : null}
                  </p>
                </div>
              </div>
              {install}
            </header>
            <ProjectTabs
              key={primary.project_id}
              members={members}
              onInstallVersion={onInstallVersion}
            />
          </>
        ) : (
          <p role="status">
            {unavailable ? "This project is no longer in these results." : "Loading project…"}
          </p>
        )}
      </div>
      {primary ? (
        <ProjectSidebar
          key={members.map((member) => member.project_id).join("/")}
          members={members}
        />
      ) : null}
    </section>
  );
}
