// The detail view of one catalogue project over the Discover list: header, the Description,
// Gallery, Changelog and Versions tabs, and the sidebar of creators, links and facts.
import { Tabs } from "@base-ui/react/tabs";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { errorText } from "../../bridge/errors";
import { compactNumber, groupedNumber, membersOf, type CatalogueHit } from "../../lib/catalogue";
import { Button } from "../../ui/controls";
import { EmptyState } from "../../ui/display";
import { keyboardMode } from "../../ui/feedback";
import { ActionIcon } from "../../ui/icons";
import type { GalleryImage } from "../../bridge/records";
import { DescriptionSkeleton, DescriptionView } from "./DescriptionView";
import { ProjectIcon } from "./DiscoverResults";
import { loadDescription, peekDescription, type ProjectDescription } from "./projectData";
import { VersionsView } from "./VersionsView";
import type { Release } from "./installChecks";
import { ProjectSidebar } from "./ProjectSidebar";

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
            <ActionIcon name="image" />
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
      (error: unknown) => alive && setFailure(errorText(error)),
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
