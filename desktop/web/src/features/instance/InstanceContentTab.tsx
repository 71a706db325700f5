import { useNavigate } from "@tanstack/react-router";
import type { Instance } from "../../bridge/records";
import type { ContentTab } from "../../lib/routeSearch";
import { ContentPanel } from "../content/ContentPanel";

/** The content tab: the instance's mods, packs and worlds of the kind in the address. A new
 * folder, game version, loader or kind starts the panel afresh. */
export function InstanceContentTab({
  instance,
  kind,
  active,
  locked,
  busy,
  viewBase,
  onViewChange,
  onUnlink,
}: {
  instance: Instance;
  kind: ContentTab;
  active: boolean;
  /** Whether the instance is busy or its game runs: its content may not change. */
  locked: boolean;
  /** Whether an action on the instance runs: nothing may be imported. */
  busy: boolean;
  /** For a modpack, whether the pack's own files are shown. */
  viewBase: boolean;
  onViewChange: (base: boolean) => void;
  onUnlink: (() => void) | undefined;
}) {
  const navigate = useNavigate();
  const pack = instance.pack;
  return (
    <div className="instance-mods-tab">
      <ContentPanel
        key={`${instance.directory}:${instance.game_version}:${instance.loader.kind}:${kind}`}
        instanceId={instance.id}
        kind={kind}
        gameVersion={instance.game_version}
        loader={instance.loader.kind}
        instanceKey={JSON.stringify([
          instance.game_version,
          instance.loader.kind,
          pack?.release_id ?? null,
          !!pack,
        ])}
        disabled={locked}
        importDisabled={busy}
        vanilla={instance.loader.kind === "vanilla"}
        active={active}
        viewBase={pack ? viewBase : undefined}
        packName={pack?.name}
        onKindChange={(next) =>
          void navigate({
            to: "/instances/$instanceId",
            params: { instanceId: instance.id },
            search: { tab: "mods", content: next },
            replace: true,
          })
        }
        onViewChange={onViewChange}
        onUnlink={onUnlink}
      />
    </div>
  );
}
