// Installs a catalogue project: for content, into an instance it fits (ranked, checked and
// previewed here); for a modpack, as a new instance through the pack tracker.
import { Link } from "@tanstack/react-router";
import { useId } from "react";
import type { CatalogueHit, DiscoverSearch, Provider } from "../../lib/catalogue";
import { Button } from "../../ui/controls";
import { Select } from "../../ui/choices";
import { DialogFrame } from "../../ui/dialogs";
import { Disclosure } from "../../ui/feedback";
import { versionOption } from "../../ui/tags";
import { DependencyArtworkList } from "../content/artwork";
import { ProjectIcon } from "./DiscoverResults";
import type { Release } from "./installChecks";
import { targetOption } from "./InstallTargetOption";
import { providerOptions } from "./VersionsView";
import { useInstallChoice } from "./useInstallChoice";

const NOUNS: Record<string, string> = {
  mod: "mod",
  modpack: "modpack",
  resourcepack: "resource pack",
  datapack: "data pack",
  shader: "shader",
};

type Choice = ReturnType<typeof useInstallChoice>;

export function InstallDialog({
  project,
  release,
  instanceId,
  search,
  onClose,
}: {
  project: CatalogueHit;
  release?: Release | undefined;
  instanceId?: string | undefined;
  search: DiscoverSearch;
  onClose: () => void;
}) {
  const choice = useInstallChoice({ project, release, instanceId, search });
  const { native, instances, member, kind, pack, chosen, loading, close } = choice;
  const noun = NOUNS[kind] ?? kind;
  const statusId = useId();
  return (
    <DialogFrame
      open={choice.open}
      title={`Install ${noun}`}
      onClose={close}
      onClosed={onClose}
      className="install-dialog"
    >
      <div className="install-project-summary">
        <ProjectIcon hit={member} />
        <div>
          <h3>{project.title}</h3>
          <p className="hint">by {member.author}</p>
        </div>
      </div>
      {!native ? (
        <p className="dialog-notice">Open the desktop app to install this project.</p>
      ) : !pack && instances.length === 0 ? (
        <>
          <p className="dialog-notice">
            {kind === "mod"
              ? "Create a modded instance to install mods."
              : "Create an instance to install content."}
          </p>
          <Link to="/" className="button secondary" onClick={close}>
            Go to library
          </Link>
        </>
      ) : (
        <InstallFields
          choice={choice}
          project={project}
          release={release}
          instanceId={instanceId}
          statusId={statusId}
        />
      )}
      <div className="actions">
        <Button className="secondary" onClick={close}>
          Cancel
        </Button>
        {native && (pack || instances.length > 0) ? (
          <Button
            className="primary"
            disabled={!chosen || !choice.dependenciesReady || choice.busy !== undefined}
            aria-busy={choice.loadingText !== undefined}
            aria-describedby={pack ? undefined : statusId}
            onClick={choice.install}
          >
            {pack ? (loading ? "Loading versions…" : "Create pack instance") : `Install ${noun}`}
          </Button>
        ) : null}
      </div>
    </DialogFrame>
  );
}

/** The provider, the instance and the version to install, and what installing them brings. */
function InstallFields({
  choice,
  project,
  release,
  instanceId,
  statusId,
}: {
  choice: Choice;
  project: CatalogueHit;
  release: Release | undefined;
  instanceId: string | undefined;
  statusId: string;
}) {
  const { members, provider, kind, pack, shown, results, target, installed } = choice;
  const { versions, versionsError, loading, chosen } = choice;
  return (
    <>
      {members.length > 1 ? (
        <Select
          label="Provider"
          showLabel
          value={provider}
          disabled={!!release}
          options={providerOptions(members)}
          onValueChange={(value) => choice.setProvider(value as Provider)}
        />
      ) : null}
      {!pack && !instanceId ? (
        <Select
          label="Install into"
          showLabel
          searchable
          popupClassName="install-target-popup"
          transitionValue
          value={target?.id ?? ""}
          disabled={shown.length === 0}
          placeholder={installed ? "Already installed" : "Checking compatibility…"}
          options={shown.map(({ instance }) =>
            targetOption(instance, results.get(instance.id), project.title, !!release),
          )}
          onValueChange={choice.setPicked}
        />
      ) : null}
      <Select
        label="Version"
        showLabel
        searchable
        popupClassName="pack-version-popup"
        value={loading ? "" : (chosen?.id ?? "")}
        disabled={!!release || loading || versions.length === 0 || !!versionsError}
        placeholder={
          installed
            ? "Already installed"
            : loading
              ? "Loading versions…"
              : versionsError
                ? "Couldn’t load versions"
                : "No compatible versions"
        }
        options={versions.map((version) => versionOption(version, pack ? "pack" : "instance"))}
        onValueChange={choice.choose}
      />
      {versionsError ? (
        <p role="alert" className="error">
          {versionsError}{" "}
          <button type="button" className="text-button" onClick={choice.retryVersions}>
            Retry
          </button>
        </p>
      ) : null}
      {!pack ? <DependencyStatus choice={choice} statusId={statusId} /> : null}
      {kind === "datapack" ? (
        <p className="hint">
          Staged in the instance’s datapacks folder. Copy it into a world’s datapacks folder to use
          it.
        </p>
      ) : null}
      {kind === "shader" ? (
        <p className="hint">
          Select it in Minecraft using a compatible shader loader, such as Iris or OptiFine.
        </p>
      ) : null}
    </>
  );
}

/** Why the install waits or cannot go ahead, else the dependencies it would add. */
function DependencyStatus({ choice, statusId }: { choice: Choice; statusId: string }) {
  const { statusMessage, dependencies, target, kind } = choice;
  const preview = dependencies.preview;
  return (
    <div className="install-dependency-status">
      <p role="status" id={statusId}>
        {statusMessage ??
          (preview?.error ? (
            <>
              {preview.error}{" "}
              <button type="button" className="text-button" onClick={dependencies.retry}>
                Retry
              </button>
            </>
          ) : null)}
      </p>
      {!statusMessage && preview && !preview.error && preview.list.length > 0 && target ? (
        // Mounted only while open: the list asks for every dependency's icon.
        <Disclosure
          key={dependencies.key}
          keepMounted={false}
          title={`Required ${preview.list.length === 1 ? "dependency" : "dependencies"} (${preview.list.length})`}
        >
          <DependencyArtworkList instanceId={target.id} kind={kind} dependencies={preview.list} />
        </Disclosure>
      ) : null}
    </div>
  );
}
