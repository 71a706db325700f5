import type { Instance } from "../../bridge/records";
import type { CheckResult } from "../../lib/installTargets";
import { loaderWord } from "../../lib/tags";
import { AssetIcon, InstanceArtwork, LoaderIcon } from "../../ui/icons";
import { TruncatedText } from "../../ui/text";

/** Why the project cannot go into `instance`, once its check has answered and the project is not
 * there already. */
function targetWarning(
  instance: Instance,
  result: CheckResult | undefined,
  release: boolean,
): string | undefined {
  if (!result || result.installed) return undefined;
  if (result.error) return `Couldn’t check compatibility: ${result.error}`;
  if (result.versions.length === 0)
    return release
      ? "This release is incompatible with this instance."
      : `No compatible version for Minecraft ${instance.game_version} / ${loaderWord(instance.loader.kind)}.`;
  return undefined;
}

/** An instance offered by "Install into": chosen only once checked, compatible and free of the
 * project. */
export function targetOption(
  instance: Instance,
  result: CheckResult | undefined,
  projectTitle: string,
  release: boolean,
) {
  const loader = loaderWord(instance.loader.kind);
  return {
    value: instance.id,
    label: `${instance.name} · ${instance.game_version} · ${loader}`,
    disabled: !result || result.installed === true || result.versions.length === 0,
    info: result?.installed
      ? `${projectTitle} is already installed in ${instance.name}.`
      : undefined,
    warning: targetWarning(instance, result, release),
    content: (
      <span className="install-target-option">
        <span className="install-target-art">
          <InstanceArtwork
            source={instance.icon_url}
            fallback={<AssetIcon icon="iteration/imgImagesmode.svg" size={14} />}
          />
        </span>
        <TruncatedText text={instance.name} className="install-target-name" />
        <span className="install-target-version">
          <span role="img" aria-label={loader} title={loader}>
            <LoaderIcon loader={instance.loader.kind} />
          </span>
          {instance.game_version}
        </span>
      </span>
    ),
  };
}
